// Test helper: gives the top-level window of a class a new client size, as a user's drag
// of its border would, or minimises or hides it. Without a window manager nothing else can
// resize or minimise a Wine window. A window that would reach past its monitor's work area
// moves back into it, as it would under a drag (which cannot reach past the screen).
// usage: resize_window.exe CLASS WIDTH HEIGHT      exit code 0, or 1 when no such window
//        resize_window.exe CLASS minimise|hide
#include <windows.h>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) return 2;
    HWND hwnd = FindWindowW(argv[1], nullptr);
    if (!hwnd) return 1;
    if (argc == 3) {
        if (wcscmp(argv[2], L"minimise") == 0) ShowWindow(hwnd, SW_MINIMIZE);
        else if (wcscmp(argv[2], L"hide") == 0) ShowWindow(hwnd, SW_HIDE);
        else return 2;
        return 0;
    }
    RECT r = {0, 0, _wtoi(argv[2]), _wtoi(argv[3])};
    AdjustWindowRectEx(&r, (DWORD)GetWindowLongW(hwnd, GWL_STYLE), FALSE, (DWORD)GetWindowLongW(hwnd, GWL_EXSTYLE));
    RECT at = {};
    GetWindowRect(hwnd, &at);
    MONITORINFO m = {};
    m.cbSize = sizeof m;
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &m);
    LONG w = r.right - r.left, h = r.bottom - r.top;
    LONG x = at.left + w > m.rcWork.right ? m.rcWork.right - w : at.left;
    LONG y = at.top + h > m.rcWork.bottom ? m.rcWork.bottom - h : at.top;
    if (x < m.rcWork.left) x = m.rcWork.left;
    if (y < m.rcWork.top) y = m.rcWork.top;
    SetWindowPos(hwnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}
