// The catalogue: every category and item, with its icon, value text and action.
#include "menu/catalogue.h"
#include "game/game.h"
#include "install/install.h"
#include "menu/model.h"
#include "menu/navigation.h"
#include "settings/settings.h"
#include "shell/log.h"
#include "shell/support_file.h"
#include "shell/shell.h"
#include "render/render.h"
#include "texts/language.h"
#include "texts/texts.h"
#include "update/restore.h"
#include "update/update.h"
#include <shellapi.h>

// a value text of the table, in the language in use when it is drawn
static std::function<std::wstring()> fixed(Text text)
{
    return [text] { return tr(text); };
}

static void shell_open(const std::wstring& target)
{
    // an answer of 32 or less is ShellExecute's own error code
    INT_PTR answer = (INT_PTR)ShellExecuteW(g_hwnd, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (answer <= 32)
        log_error(L"could not open " + target + L" (ShellExecute answered " + std::to_wstring(answer) + L")",
                  GetLastError());
}

static void open_logs()
{
    std::wstring out = release_path(kOutFolder);
    // A folder that is already there counts as success. After any other failure the opening is
    // still tried, so shell_open may log a second line.
    if (!CreateDirectoryW(out.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        log_error(L"could not make the folder " + out, GetLastError());
    shell_open(out);
}

// index is not checked: it must be below g_settings.size(), as the loop in settings_category gives
// it. The choice is looked up on each call, so the row follows a value stored since the menu was
// built.
std::wstring setting_value_text(int index)
{
    const Setting& s = g_settings[index];
    return s.choices[setting_index(s)].second + L"   \u00B7   " + s.desc;
}

// g_language_setting lives outside g_settings, so setting_value_text cannot reach it by an index.
std::wstring language_value_text()
{
    const Setting& s = g_language_setting;
    return s.choices[setting_index(s)].second + L"   \u00B7   " + s.desc;
}

std::wstring about_line() { return tr(Text::about_value, {{L"version", version_text()}}); }

std::wstring about_text() { return tr(Text::about_text, {{L"version", version_text()}}); }

// Compares whole labels, so the caller passes the text in the language the items were built in.
// items must hold at least one entry.
static size_t item_position(const std::vector<Item>& items, const std::wstring& label)
{
    for (size_t i = 0; i < items.size(); i++)
        if (items[i].label == label) return i;
    // Without a match this is the last index, so the caller's insertion one past it appends.
    return items.size() - 1;
}

// Rows keep the index of their setting, so g_settings must be built first and keep its order until
// the next build_menu. The Back to game row shifts rows but not indices: below it, row 1 still
// opens g_settings[0].
static Category settings_category()
{
    Category c{tr(Text::settings_tab), L'\xE713', {}};
    if (g_overlay) c.items.push_back({tr(Text::back_to_game_item), L'\xE768', back_to_game_value_text, back_to_game});
    for (int i = 0; i < (int)g_settings.size(); i++)
        c.items.push_back(
            {g_settings[i].label, g_settings[i].icon, [i] { return setting_value_text(i); }, [i] { open_choice(i); }});
    c.items.push_back({tr(Text::controls_item), L'\xE765', fixed(Text::controls_value),
                       [] { message(tr(Text::controls_item), tr(Text::controls_text)); }});
    return c;
}

// Labels become text here, once, while value texts are asked for at drawing, so another language
// needs a rebuild. Clearing g_cats also destroys the stored actions, perhaps the very one that led
// here; on_menu_key runs a copy for that reason.
void build_menu()
{
    // clang-format off
    g_cats.clear();
    g_cats.push_back({tr(Text::game_tab), L'\xE7FC', {
        {tr(Text::play_item), L'\xE768', play_value_text, play},
    }});
    g_cats.push_back({tr(Text::dlc_tab), L'\xE8D7', {
        {tr(Text::add_dlc_item), L'\xE7B8', fixed(Text::add_dlc_value), add_dlc},
    }});
    g_cats.push_back({tr(Text::installation_tab), L'\xE7B8', {
        {tr(Text::game_package_item),  L'\xE8B7', package_value_text, choose_package},
        {tr(Text::install_item),       L'\xE896', install_value_text, install_action},
        {tr(Text::verify_item),        L'\xE73E', fixed(Text::verify_value), do_install},
    }});
    g_cats.insert(g_cats.begin() + 1, settings_category());
    g_cats.push_back({tr(Text::system_tab), L'\xE770', {
        {tr(Text::game_folder_item),   L'\xE838', [] { return g_root; }, [] { shell_open(g_root); }},
        {tr(Text::logs_item),          L'\xE8A5', fixed(Text::logs_value), open_logs},
        {tr(Text::check_updates_item), L'\xE895', check_value_text, check_for_updates},
        {tr(Text::restore_saves_item), L'\xE74E', fixed(Text::restore_saves_value), choose_restore_saves},
        {tr(Text::support_item),       L'\xEB51', [] { return std::wstring(kSupportUrl); }, [] { shell_open(std::wstring(L"https://") + kSupportUrl); }},
        {tr(Text::about_item),         L'\xE946', about_line, [] { message(tr(Text::about_item), about_text()); }},
        {tr(Text::support_file_item),  L'\xF012', support_value_text, make_support_file},
        {tr(Text::language_item),      L'\xE774', language_value_text, open_language_choice},
        {tr(Text::quit_item),          L'\xE7E8', fixed(Text::quit_value), [] { PostMessageW(g_hwnd, WM_CLOSE, 0, 0); }},
    }});
    // shown only while a release to go back to is kept, under Check for updates
    if (previous_release_kept()) {
        // System was pushed last, so back() is that category; one pushed after it would get this
        // row instead. With Check for updates at index 2, the new row goes in at 3 and Restore
        // saves moves to 4.
        std::vector<Item>& system = g_cats.back().items;
        system.insert(system.begin() + item_position(system, tr(Text::check_updates_item)) + 1,
                      {tr(Text::previous_version_item), L'\xE7A7', previous_version_value, choose_previous_version});
    }
    if (!game_installed()) select_category(Text::installation_tab);
    // clang-format on
}

void change_language(const Language& lang)
{
    // The language comes first because the labels are read in it, and build_settings precedes
    // build_menu because the settings rows copy their labels from g_settings.
    use_language(lang);
    build_settings();
    // the same place in the same catalogue, in the other language
    std::vector<int32_t> sel;
    for (const Category& c : g_cats) sel.push_back(c.sel);
    int32_t cat = g_cat;
    float cat_pos = g_cat_pos;
    build_menu();
    // Put back after build_menu, which moves g_cat to the Installation tab when the game is not
    // installed.
    g_cat = cat;
    g_cat_pos = cat_pos;
    // The rebuilt categories start on row 0. A remembered row the new list lacks becomes 0: in a
    // list of 9 rows, 8 stays and 9 does not. sel_pos is set along with sel so that the two agree
    // at once.
    for (size_t i = 0; i < g_cats.size() && i < sel.size(); i++)
        g_cats[i].sel = g_cats[i].sel_pos = sel[i] < (int32_t)g_cats[i].items.size() ? sel[i] : 0;
    use_text_locale();
}
