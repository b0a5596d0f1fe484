// The system's file-open dialog (menu/file_dialog.cpp).
#pragma once
#include <windows.h>
#include <shobjidl.h>
#include <string>

// The dialog while it is up, for the controller's B; null otherwise.
extern IFileOpenDialog* g_file_dialog;

// The full path of the chosen file, or empty when the user made no choice (or pressed B).
std::wstring pick_file(HWND owner, const wchar_t* title, const wchar_t* filter_name, const wchar_t* filter_pattern);
