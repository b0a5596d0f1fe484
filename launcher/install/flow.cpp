// The installation as the user sees it: choosing the package, Install, Verify and Add DLC,
// and the message that tells how a run ended.
#include "install/install.h"
#include "menu/model.h"
#include "menu/navigation.h"
#include "menu/package_browser.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "update/update.h"

// the result texts of a failed run, by the installer's exit code
struct ExitText {
    uint32_t code;
    const wchar_t* text;
};
static const ExitText kExitTexts[] = {
    {1, L"Setting up the game failed."},
    {3, L"This package isn't the USA PSN release of Duskmarrow (NPUB97531)."},
    {4,
     L"A download failed (the PS3 firmware from Sony, or the build tools). Check your internet connection and try again."},
    {5, L"Building the game failed."},
};
static const wchar_t* kOtherExitText = L"The installation stopped.";

std::wstring failure_text(uint32_t exit_code, const std::wstring& error)
{
    std::wstring text = kOtherExitText;
    for (const ExitText& e : kExitTexts)
        if (e.code == exit_code) text = e.text;
    if (!error.empty()) text += L"\n" + error;
    return text + L"\nThe details are in Logs (install.log).";
}

// A run asked for while an earlier one goes on (left running after No to the stop
// question) never starts a second installer: the user is taken back to the one running.
static bool back_to_running_installer()
{
    if (!installer_running()) return false;
    g_mode = Mode::Installing;
    return true;
}

// The update rewrites the release folder: no run starts over it, and the user hears so
// before any browser or dialog opens.
static bool refuse_while_updating()
{
    if (!update_running()) return false;
    message(L"Installation", kUpdateRunningText);
    return true;
}

static void use_game_package(const std::wstring& path) { write_package_path(path); }

static void use_dlc(const std::wstring& path)
{
    // the browser and the dialog stay up a while: a run may have been started meanwhile
    if (back_to_running_installer()) return;
    std::wstring error;
    if (start_install(std::wstring(), error, path)) g_mode = Mode::Installing;
    else message(L"Add DLC", error);
}

// the two package browsers: title, the system dialog's file type, what is stored, what a choice does
static const PackageKind kGamePackage = {L"Choose the game's PSN package (.pkg)", L"PS3 package (*.pkg)", L"*.pkg",
                                         read_package_path, use_game_package};
static const PackageKind kDlcPackage = {L"Choose the DLC (its zip with the .pkg)", L"DLC (*.zip; *.pkg)",
                                        L"*.zip;*.pkg", nullptr, use_dlc};

void choose_package() { open_package_browser(kGamePackage); }

void do_install()
{
    if (refuse_while_updating()) return;
    if (back_to_running_installer()) return;
    std::wstring pkg = read_package_path();
    bool have_pkg = !pkg.empty() && file_exists(pkg);
    if (!game_installed() && !have_pkg) {
        message(L"Choose the game first", L"Pick your PSN package of Duskmarrow (USA, NPUB97531) under Game package.");
        return;
    }
    std::wstring error;
    if (start_install(have_pkg ? pkg : std::wstring(), error, std::wstring())) g_mode = Mode::Installing;
    else message(L"Installation", error);
}

void add_dlc()
{
    if (refuse_while_updating()) return;
    if (back_to_running_installer()) return;
    if (!game_installed()) {
        message(L"Install the game first",
                L"DLC is added to an installed game. Install it under Installation, then add the DLC.");
        return;
    }
    open_package_browser(kDlcPackage);
}

void poll_install()
{
    uint32_t code;
    std::wstring error;
    {
        std::lock_guard<std::mutex> lock(g_inst.mutex);
        if (!g_inst.finished) return;
        code = g_inst.exit_code;
        error = g_inst.error;
        g_inst.finished = false;
    }
    if (g_mode == Mode::Installing || g_mode == Mode::Confirm) g_mode = Mode::Menu;
    bool restart = g_update_then_restart;
    g_update_then_restart = false;
    if (code == 0 && restart) {
        restart_after_update();
        return;
    }
    if (code != 0) {
        message(L"Installation stopped", failure_text(code, error));
        return;
    }
    select_category(L"Game");
    if (g_cat >= 0 && g_cat < (int32_t)g_cats.size()) g_cats[g_cat].sel = 0;
    if (g_installing_dlc) message(L"DLC added", L"The DLC is unlocked. It shows in the game the next time it starts.");
    else message(L"Ready to play", L"The game is installed. Choose Play to start it.");
}

std::wstring package_value_text()
{
    std::wstring pkg = read_package_path();
    return pkg.empty() ? L"Choose your PSN package (.pkg)" : base_name(pkg);
}

std::wstring install_value_text()
{
    return game_installed() ? L"Installed. Choose to build it again from your package"
                            : L"Builds the game on this PC: about 15 to 30 minutes, once";
}

void install_action()
{
    if (refuse_while_updating()) return;
    if (back_to_running_installer()) return;
    if (!game_installed()) {
        do_install();
        return;
    }
    confirm(L"Install again?", L"The game is already installed. Build it again from your package?", do_install);
}
