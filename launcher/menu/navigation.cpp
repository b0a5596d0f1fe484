// Keys by screen mode, the message and yes/no dialogs and the choice picker.
#include "menu/navigation.h"
#include "game/game.h"
#include "menu/catalogue.h"
#include "menu/mouse.h"
#include "install/install.h"
#include "menu/package_browser.h"
#include "menu/backup_list.h"
#include "settings/settings.h"
#include "shell/log.h"
#include "shell/shell.h"
#include "texts/language.h"
#include "update/download.h"
#include <algorithm>

// Shares its title and text with confirm, so a message over a question replaces it for good:
// g_confirm_yes stays set, but on_key runs it only in Mode::Confirm.
void message(const std::wstring& title, const std::wstring& text)
{
    log_line(L"message \"" + title + L"\": " + text);
    g_msg_title = title;
    g_msg_text = text;
    g_mode = Mode::Message;
    // A message over another message leaves the mode unchanged, so the mode check in mouse.cpp
    // could not tell the old boxes from the new; emptying them does.
    forget_targets();
}

void confirm(const std::wstring& title, const std::wstring& text, std::function<void()> yes)
{
    log_line(L"question \"" + title + L"\": " + text);
    g_msg_title = title;
    g_msg_text = text;
    g_confirm_yes = std::move(yes);
    // Clears the notes of the question before. A caller with notes therefore calls show_notes
    // after confirm, not ahead of it.
    show_notes(L"");
    g_mode = Mode::Confirm;
    forget_targets();
}

void show_notes(const std::wstring& notes)
{
    g_confirm_notes = notes;
    g_notes_line = 0;
    // Until a drawing sets the real limit, 0 keeps scroll_notes on the first line.
    g_notes_last_line = 0;
}

bool notes_shown() { return g_mode == Mode::Confirm && !g_confirm_notes.empty(); }

int32_t notes_line_after(int32_t line, int lines, int32_t last)
{
    return std::clamp(line + lines, 0, std::max(last, 0));
}

void scroll_notes(int lines)
{
    if (notes_shown()) g_notes_line = notes_line_after(g_notes_line, lines, g_notes_last_line);
}

void close_dialog() { g_mode = g_mode == Mode::Message || g_mode == Mode::Confirm ? menu_mode() : Mode::Menu; }

// A step that would leave the list is refused whole, not shortened: in a list of 3, index 1 moved
// by 2 stays 1.
int32_t clamped_step(int32_t index, int delta, size_t count)
{
    int32_t next = index + delta;
    return next >= 0 && next < (int32_t)count ? next : index;
}

// The pointer leads into g_settings itself, so it should not be kept across a rebuild of the
// settings.
const Setting* choice_setting()
{
    if (g_choice_setting == kLanguageChoice) return &g_language_setting;
    if (g_choice_setting < 0 || g_choice_setting >= (int32_t)g_settings.size()) return nullptr;
    return &g_settings[g_choice_setting];
}

// index must be one that choice_setting knows, since its answer is used unchecked. The highlight
// starts on the stored choice, so Select at once picks the same value again.
void open_choice(int index)
{
    g_choice_setting = index;
    g_choice_sel = setting_index(*choice_setting());
    g_choice_first = 0;
    g_mode = Mode::Choice;
}

void tell_if_not_saved(Saved saved, const wchar_t* file)
{
    // The flag is never cleared here, so a later successful write does not make the next failure
    // be told.
    if (saved == Saved::yes || g_told_not_saved) return;
    g_told_not_saved = true;
    switch (saved) {
    case Saved::yes:
    case Saved::no:
        message(tr(Text::not_saved_title), tr(Text::not_saved_text));
        break;
    case Saved::read_only:
        message(tr(Text::not_saved_title), tr(Text::read_only_text, {{L"file", file}}));
        break;
    case Saved::too_large:
        message(tr(Text::not_saved_title), tr(Text::too_large_text));
        break;
    }
}

void open_language_choice() { open_choice(kLanguageChoice); }

void store_choice()
{
    const Setting* picked = choice_setting();
    if (!picked) return;
    const Setting& s = *picked;
    // Read before cfg_set, so that the comparison at the end is with the choice that counted
    // before.
    int old = setting_index(s);
    log_line(std::wstring(L"chose ") + s.label + L": " + s.choices[g_choice_sel].second);
    Saved saved = cfg_set(s, s.choices[g_choice_sel].first);
    // Closes the picker before any message below opens; closing afterwards would take that message
    // away.
    close_dialog();
    if (saved != Saved::yes) {
        tell_if_not_saved(saved, s.in_launcher_ini ? kLauncherIni : kConfigIni);
        return;
    }
    // the texts change at once, the rest of the menu staying where it is
    if (&s == &g_language_setting) {
        change_language(chosen_language());
        return;
    }
    // The saved message appears only when the choice really changed, the setting is marked restart
    // and there is a game window.
    if (g_choice_sel != old && s.restart && game_window()) message(tr(Text::saved_title), tr(Text::saved_text));
}

static void on_menu_key(Key k)
{
    Category& c = g_cats[g_cat];
    switch (k) {
    case Key::Left:
        g_cat = clamped_step(g_cat, -1, g_cats.size());
        break;
    case Key::Right:
        g_cat = clamped_step(g_cat, +1, g_cats.size());
        break;
    case Key::Up:
        c.sel = clamped_step(c.sel, -1, c.items.size());
        break;
    case Key::Down:
        c.sel = clamped_step(c.sel, +1, c.items.size());
        break;
    case Key::Select:
        // the action may rebuild g_cats: copy it, and touch nothing of the menu after it
        if (c.sel >= 0 && c.sel < (int32_t)c.items.size()) {
            log_line(L"chose " + c.label + L" > " + c.items[c.sel].label);
            std::function<void()> action = c.items[c.sel].action;
            if (action) action();
        }
        break;
    case Key::Back:
        // Back takes two steps: from row 3 it goes to row 0, and only from there, in the overlay,
        // back to the game. Without the overlay it does nothing more on row 0.
        if (c.sel > 0) c.sel = 0;
        else if (g_overlay) back_to_game();
        break;
    }
}

// sel is a copy: the highlight changes only through move_to, which at either end is called with
// the row it already has. count matters only when next is empty.
void on_list_key(Key k, int32_t sel, size_t count, const ListKeys& list)
{
    switch (k) {
    case Key::Up:
    case Key::Down: {
        int delta = k == Key::Up ? -1 : +1;
        list.move_to(list.next ? list.next(sel, delta) : clamped_step(sel, delta, count));
        break;
    }
    case Key::Left:
    case Key::Back:
        list.close();
        break;
    case Key::Right:
        break;
    case Key::Select:
        list.choose();
        break;
    }
}

bool list_over_menu() { return g_mode == Mode::Choice || g_mode == Mode::Browse || g_mode == Mode::Backups; }

static void on_choice_key(Key k)
{
    // Built once and used for each picker, which works because the callbacks read the globals when
    // they run and capture nothing.
    static const ListKeys keys = {[](int32_t row) { g_choice_sel = row; }, store_choice, close_dialog};
    if (const Setting* s = choice_setting()) on_list_key(k, g_choice_sel, s->choices.size(), keys);
}

// mouse.cpp sends its clicks through here as Select and Back, so a change to either key in a mode
// changes the click too.
void on_key(Key k)
{
    switch (g_mode) {
    case Mode::Menu:
        on_menu_key(k);
        break;
    case Mode::Installing:
        // Asking stops nothing: stop_installer runs only on Yes, and No returns to menu_mode().
        if (k == Key::Back) confirm(tr(Text::stop_installing_title), tr(Text::stop_installing_text), stop_installer);
        break;
    case Mode::Message:
        if (k == Key::Select || k == Key::Back) close_dialog();
        break;
    case Mode::Confirm:
        if (k == Key::Up || k == Key::Down) {
            scroll_notes(k == Key::Up ? -1 : +1);
        } else if (k == Key::Back) {
            log_line(L"answered No to \"" + g_msg_title + L"\"");
            close_dialog();
        } else if (k == Key::Select) {
            log_line(L"answered Yes to \"" + g_msg_title + L"\"");
            // Closed before the action runs, so that a dialog or screen the action opens is not
            // closed in its place.
            close_dialog();
            // the Yes action may open another dialog or replace g_confirm_yes itself
            std::function<void()> yes = g_confirm_yes;
            if (yes) yes();
        }
        break;
    case Mode::Choice:
        on_choice_key(k);
        break;
    case Mode::Updating:
        if (k == Key::Back) ask_stop_update(false);  // only while the download can stop
        break;
    case Mode::Browse:
        on_browser_key(k);
        break;
    case Mode::Backups:
        on_backup_key(k);
        break;
    }
}
