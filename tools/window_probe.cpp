// Tells a test how Windows itself sees the top-level windows of a class: one line per
// window, "rect=L,T,R,B topmost=0|1 visible=0|1 iconic=0|1 foreground=0|1".
// usage: window_probe CLASS   (exit code 1 when there is no such window)
#include <windows.h>
#include <cstdio>
#include <cwchar>

struct Probe {
    const wchar_t* cls;
    int found;
};

static BOOL CALLBACK visit(HWND hwnd, LPARAM lp)
{
    Probe& p = *reinterpret_cast<Probe*>(lp);
    wchar_t cls[256];
    if (!GetClassNameW(hwnd, cls, 256) || wcscmp(cls, p.cls) != 0) return TRUE;
    p.found++;
    RECT r = {};
    GetWindowRect(hwnd, &r);
    bool topmost = (GetWindowLongW(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    printf("rect=%ld,%ld,%ld,%ld topmost=%d visible=%d iconic=%d foreground=%d\n", r.left, r.top, r.right, r.bottom,
           topmost ? 1 : 0, IsWindowVisible(hwnd) ? 1 : 0, IsIconic(hwnd) ? 1 : 0,
           GetForegroundWindow() == hwnd ? 1 : 0);
    return TRUE;
}

int wmain(int argc, wchar_t** argv)
{
    // rectangles in physical pixels, as the per-monitor aware launcher sees them
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    if (argc < 2) return 2;
    Probe p = {argv[1], 0};
    EnumWindows(visit, reinterpret_cast<LPARAM>(&p));
    fflush(stdout);
    return p.found ? 0 : 1;
}
