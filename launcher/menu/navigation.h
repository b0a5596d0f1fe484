// What a key does in each screen mode, the message and yes/no dialogs, and the choice
// picker of one setting.
#pragma once
#include "menu/model.h"
#include "settings/settings.h"
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct Setting;

extern std::wstring g_msg_title;
extern std::wstring g_msg_text;
extern std::function<void()> g_confirm_yes;
extern int32_t g_choice_setting;
extern int32_t g_choice_sel;
extern int32_t g_choice_first;  // the first choice in view, for a picker of more than fit
extern bool g_told_not_saved;   // a failed write has been told this run
// The release's notes under the update offer's question (plain text), or empty; the first of
// their lines in view, and the last line that can be the first (the drawing sets it: only the
// layout knows how many lines there are).
extern std::wstring g_confirm_notes;
extern int32_t g_notes_line;
extern int32_t g_notes_last_line;
// One turn of the wheel over the notes scrolls this many lines.
constexpr int kWheelNotesLines = 3;

void on_key(Key k);
// The one way to tell the user something: replaces whatever dialog was up.
void message(const std::wstring& title, const std::wstring& text);
// The one way to ask yes or no; yes may be empty, then Yes only closes the dialog.
void confirm(const std::wstring& title, const std::wstring& text, std::function<void()> yes);
// Notes under the question just asked (the update offer's), that scroll (Up, Down, the wheel,
// the controller) while Yes and No stay; a new question has none.
void show_notes(const std::wstring& notes);
// A question with notes is up.
bool notes_shown();
// Moves the notes by lines (up when negative), never before the first or past the last.
void scroll_notes(int lines);
int32_t notes_line_after(int32_t line, int lines, int32_t last);
// The one way a dialog closes. A message or a question goes back to what it stood over,
// menu_mode(): the update panel while an update runs. The choice picker and the package
// browser open only over the menu and go back to it.
void close_dialog();
// index moved by delta, or index itself when that would leave [0, count): a list never wraps.
int32_t clamped_step(int32_t index, int delta, size_t count);
// A list over the menu (the choice picker, the package browser, the backups): Up and Down move
// its highlight to a row without wrapping, Select chooses it, Left and Back close the list.
struct ListKeys {
    std::function<void(int32_t row)> move_to;
    std::function<void()> choose;
    std::function<void()> close;
    std::function<int32_t(int32_t from, int delta)> next;  // where Up and Down go; empty: the next row
};
void on_list_key(Key k, int32_t sel, size_t count, const ListKeys& list);
// A list over the menu is up: the controller's directions work it as the keys do.
bool list_over_menu();
// Opens the choice picker of g_settings[index] on the choice that counts now.
void open_choice(int index);
// The picker's index of the language's setting (g_language_setting), beside g_settings'.
constexpr int32_t kLanguageChoice = -1;
// Opens the picker of the launcher's language.
void open_language_choice();
// The setting the picker is open on; null for an index that names none.
const Setting* choice_setting();
// Stores the picker's highlighted choice (Select in the picker).
void store_choice();
// The first value of a run that could not be written (to file, config.ini or launcher.ini)
// is told, with the reason; the menu then shows what the file holds. Later ones are not.
void tell_if_not_saved(Saved saved, const wchar_t* file);
