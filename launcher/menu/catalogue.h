// The launcher's fixed catalogue: five categories with their items.
#pragma once
#include "texts/texts.h"
#include <string>

constexpr const wchar_t* kSupportUrl = DUSK_SUPPORT_URL;  // host and path, no scheme

void build_menu();
// "<shown choice>   ·   <desc>" for g_settings[index]
std::wstring setting_value_text(int index);
std::wstring about_line();
std::wstring about_text();
// The Language item's value: the language chosen (or "Same as Windows") and what it is for.
std::wstring language_value_text();
// Speaks another language at once: the settings, the catalogue (at the same place in it) and
// the text formats' locale follow.
void change_language(const Language& lang);
