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
// The outer size of a window of that style whose client is w x h pixels at dpi
// (AdjustWindowRectExForDpi; AdjustWindowRectEx, at the system's DPI, where it is missing).
SIZE outer_size(int w, int h, DWORD style, UINT dpi);
// "per-monitor v2", "per-monitor", "system", "unaware", or "unknown" where the calls are
// missing: how the launcher's thread is DPI aware, for the log.
std::wstring dpi_awareness_text();
