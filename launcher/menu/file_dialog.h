// The system's file-open dialog (menu/file_dialog.cpp).
#pragma once
#include <windows.h>
#include <string>

// The full path of the chosen file, or empty when the user made no choice.
std::wstring pick_file(HWND owner, const wchar_t* title, const wchar_t* filter_name, const wchar_t* filter_pattern);
