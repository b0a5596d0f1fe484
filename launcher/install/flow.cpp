// The installation as the user sees it: choosing the package, Install, Verify and Add DLC,
// and the message that tells how a run ended.
#include "install/install.h"
#include "menu/model.h"
#include "menu/navigation.h"
#include "menu/package_browser.h"
#include "settings/settings.h"
#include "shell/log.h"
#include "shell/shell.h"
#include "texts/texts.h"
#include "update/update.h"

// the result texts of a failed run, by the installer's exit code
struct ExitText {
    uint32_t code;
    Text text;
};
static const ExitText kExitTexts[] = {
    {1, Text::exit_setup_failed},
    {3, Text::exit_wrong_package},
    {4, Text::exit_download_failed},
    {5, Text::exit_build_failed},
};

std::wstring failure_text(uint32_t exit_code, const std::wstring& error)
{
    std::wstring text = tr(Text::exit_other);
    for (const ExitText& e : kExitTexts)
        if (e.code == exit_code) text = tr(e.text);
    if (!error.empty()) text += L"\n" + error;
    return text + L"\n" + tr(Text::details_in_logs);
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
    message(tr(Text::installation_tab), tr(Text::update_running_text));
    return true;
}

static void use_game_package(const std::wstring& path)
{
    log_line(L"game package chosen: " + path);
    tell_if_not_saved(write_package_path(path), kLauncherIni);
}

static void use_dlc(const std::wstring& path)
{
    log_line(L"DLC chosen: " + path);
    // the browser and the dialog stay up a while: a run may have been started meanwhile
    if (back_to_running_installer()) return;
    std::wstring error;
    if (start_install(std::wstring(), error, path)) g_mode = Mode::Installing;
    else message(tr(Text::add_dlc_item), error);
}

// the two package browsers: title, the system dialog's file type, what is stored, what a choice does
static const PackageKind kGamePackage = {Text::game_package_browser, Text::game_package_filter, L"*.pkg",
                                         read_package_path, use_game_package};
static const PackageKind kDlcPackage = {Text::dlc_browser, Text::dlc_filter, L"*.zip;*.pkg", nullptr, use_dlc};

void choose_package() { open_package_browser(kGamePackage); }

void do_install()
{
    if (refuse_while_updating()) return;
    if (back_to_running_installer()) return;
    std::wstring pkg = read_package_path();
    bool have_pkg = !pkg.empty() && file_exists(pkg);
    if (!game_installed() && !have_pkg) {
        message(tr(Text::choose_first_title), tr(Text::choose_first_text));
        return;
    }
    std::wstring error;
    if (start_install(have_pkg ? pkg : std::wstring(), error, std::wstring())) g_mode = Mode::Installing;
    else message(tr(Text::installation_tab), error);
}

void add_dlc()
{
    if (refuse_while_updating()) return;
    if (back_to_running_installer()) return;
    if (!game_installed()) {
        message(tr(Text::install_first_title), tr(Text::install_first_text));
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
        message(tr(Text::installation_stopped_title), failure_text(code, error));
        return;
    }
    select_category(Text::game_tab);
    if (g_cat >= 0 && g_cat < (int32_t)g_cats.size()) g_cats[g_cat].sel = 0;
    if (g_installing_dlc) message(tr(Text::dlc_added_title), tr(Text::dlc_added_text));
    else message(tr(Text::ready_title), tr(Text::ready_text));
}

std::wstring package_value_text()
{
    std::wstring pkg = read_package_path();
    return pkg.empty() ? tr(Text::game_package_value_none) : base_name(pkg);
}

std::wstring install_value_text()
{
    return tr(game_installed() ? Text::install_value_installed : Text::install_value_new);
}

void install_action()
{
    if (refuse_while_updating()) return;
    if (back_to_running_installer()) return;
    if (!game_installed()) {
        do_install();
        return;
    }
    confirm(tr(Text::install_again_title), tr(Text::install_again_text), do_install);
}
