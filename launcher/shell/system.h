// What the launcher runs on, as the log and the support file name it.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>

// "Windows 10.0.19045", or "Windows 10.0.19045 under Wine 8.0" inside a Wine-based layer.
std::wstring system_text();
// The launcher's own version, as its version resource has it ("0.0.7").
std::wstring launcher_version();
// The system's DPI and a window's, looked up at run time (GetDpiForSystem, GetDpiForWindow):
// the screen's logical pixels per inch where a Windows 10 has neither.
uint32_t system_dpi();
uint32_t window_dpi(HWND hwnd);
