// The catalogue: every category and item, with its icon, value text and action.
#include "menu/catalogue.h"
#include "game/game.h"
#include "install/install.h"
#include "menu/model.h"
#include "menu/navigation.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "update/update.h"
#include <shellapi.h>

static std::function<std::wstring()> fixed(const wchar_t* text)
{
    return [text] { return std::wstring(text); };
}

static void shell_open(const std::wstring& target)
{
    ShellExecuteW(g_hwnd, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

static void open_logs()
{
    std::wstring out = release_path(kOutFolder);
    CreateDirectoryW(out.c_str(), nullptr);
    shell_open(out);
}

std::wstring setting_value_text(int index)
{
    const Setting& s = g_settings[index];
    return s.choices[setting_index(s)].second + L"   \u00B7   " + s.desc;
}

std::wstring about_line() { return L"Duskmarrow Cellforge " + version_text() + L". Windows only."; }

std::wstring about_text()
{
    return L"Duskmarrow Cellforge " + version_text() +
           L"\n"
           L"A static recompilation built with cellforge. No game data or keys are included: the game is built on "
           L"your PC from your own copy.\n"
           L"An independent fan project, not affiliated with or endorsed by the game's publisher or the console's maker.";
}

static const wchar_t* kControlsText =
    L"Keyboard: arrows move, Z = Cross, X = Circle, A = Square, S = Triangle, Q/W = L1/R1, 1/2 = L2/R2, "
    L"Enter = Start, Tab = Select, 4 = camera zoom.\n"
    L"An Xbox controller works as the PS3 pad.\n"
    L"In the game: F1 settings, F11 or Alt+Enter fullscreen.";

static Category settings_category()
{
    Category c{L"Settings", L'\xE713', {}};
    if (g_overlay) c.items.push_back({L"Back to game", L'\xE768', back_to_game_value_text, back_to_game});
    for (int i = 0; i < (int)g_settings.size(); i++)
        c.items.push_back(
            {g_settings[i].label, g_settings[i].icon, [i] { return setting_value_text(i); }, [i] { open_choice(i); }});
    c.items.push_back({L"Controls", L'\xE765', fixed(L"Keyboard and controller buttons"),
                       [] { message(L"Controls", kControlsText); }});
    return c;
}

void build_menu()
{
    // clang-format off
    g_cats.clear();
    g_cats.push_back({L"Game", L'\xE7FC', {
        {L"Play", L'\xE768', play_value_text, play},
    }});
    g_cats.push_back({L"DLC", L'\xE8D7', {
        {L"Add DLC", L'\xE7B8', fixed(L"A DLC's zip with its .pkg, or the .pkg"), add_dlc},
    }});
    g_cats.push_back({L"Installation", L'\xE7B8', {
        {L"Game package",        L'\xE8B7', package_value_text, choose_package},
        {L"Install",             L'\xE896', install_value_text, install_action},
        {L"Verify installation", L'\xE73E', fixed(L"Finishes or repairs an interrupted installation"), do_install},
    }});
    g_cats.insert(g_cats.begin() + 1, settings_category());
    g_cats.push_back({L"System", L'\xE770', {
        {L"Game folder",         L'\xE838', [] { return g_root; }, [] { shell_open(g_root); }},
        {L"Logs",                L'\xE8A5', fixed(L"The game's and the installer's logs"), open_logs},
        {L"Check for updates",   L'\xE895', check_value_text, check_for_updates},
        {L"Support the project", L'\xEB51', fixed(kSupportUrl), [] { shell_open(std::wstring(L"https://") + kSupportUrl); }},
        {L"About",               L'\xE946', about_line, [] { message(L"About", about_text()); }},
        {L"Quit",                L'\xE7E8', fixed(L"Close the launcher"), [] { PostMessageW(g_hwnd, WM_CLOSE, 0, 0); }},
    }});
    if (!game_installed()) select_category(L"Installation");
    // clang-format on
}
