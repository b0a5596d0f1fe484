// What a key does in each screen mode, the message and yes/no dialogs, and the choice
// picker of one setting.
#pragma once
#include "menu/model.h"
#include <windows.h>
#include <functional>
#include <string>

extern std::wstring g_msg_title;
extern std::wstring g_msg_text;
extern std::function<void()> g_confirm_yes;
extern int32_t g_choice_setting;
extern int32_t g_choice_sel;

void on_key(Key k);
// The one way to tell the user something: replaces whatever dialog was up.
void message(const std::wstring& title, const std::wstring& text);
// The one way to ask yes or no; yes may be empty, then Yes only closes the dialog.
void confirm(const std::wstring& title, const std::wstring& text, std::function<void()> yes);
// Opens the choice picker of g_settings[index] on the choice that counts now.
void open_choice(int index);
// Stores the picker's highlighted choice (Select in the picker).
void store_choice();
