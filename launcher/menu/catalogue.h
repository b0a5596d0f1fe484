// The launcher's fixed catalogue: five categories with their items.
#pragma once
#include <string>

constexpr const wchar_t* kSupportUrl = DUSK_SUPPORT_URL;  // host and path, no scheme

void build_menu();
// "<shown choice>   ·   <desc>" for g_settings[index]
std::wstring setting_value_text(int index);
std::wstring about_line();
std::wstring about_text();
