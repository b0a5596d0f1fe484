// The launcher's way to the front after the game, and the controller's rule while Windows
// keeps another window there.
#include "shell/foreground.h"
#include "game/game.h"
#include "shell/log.h"
#include "shell/shell.h"
#include <dwmapi.h>

bool covers(const WindowAbove& above, const RECT& client)
{
    if (!above.visible || above.iconic || above.cloaked || above.click_through) return false;
    const RECT& r = above.rect;
    return r.left < client.right && client.left < r.right && r.top < client.bottom && client.top < r.bottom;
}

static WindowAbove window_above(HWND w)
{
    WindowAbove a = {};
    GetWindowRect(w, &a.rect);
    a.visible = IsWindowVisible(w) != FALSE;
    a.iconic = IsIconic(w) != FALSE;
    DWORD cloaked = 0;
    // a window on another virtual desktop, or a store app kept alive unseen, is cloaked
    a.cloaked = SUCCEEDED(DwmGetWindowAttribute(w, DWMWA_CLOAKED, &cloaked, sizeof cloaked)) && cloaked;
    a.click_through = (GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TRANSPARENT) != 0;
    return a;
}

bool launcher_uncovered()
{
    RECT client = {};
    GetClientRect(g_hwnd, &client);
    MapWindowPoints(g_hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    for (HWND w = GetWindow(g_hwnd, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
        if (covers(window_above(w), client)) return false;
    return true;
}

static std::wstring class_of(HWND w)
{
    wchar_t name[128] = {};
    if (!w || !GetClassNameW(w, name, 128)) return L"no window";
    return name;
}

void come_forward_after_game()
{
    ShowWindow(g_hwnd, SW_SHOW);
    if (g_set_foreground(g_hwnd) && GetForegroundWindow() == g_hwnd) {
        g_foreground_refused = false;
        log_line(L"back from the game: the launcher has the foreground");
        return;
    }
    // the z-order needs no foreground right: through the topmost band to the top of the ordinary ones
    SetWindowPos(g_hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(g_hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    FLASHWINFO flash = {sizeof flash, g_hwnd, FLASHW_ALL | FLASHW_TIMERNOFG, 0, 0};
    FlashWindowEx(&flash);
    g_foreground_refused = true;
    log_line(L"back from the game: Windows kept " + class_of(GetForegroundWindow()) +
             L" in front; the launcher flashes and takes the controller while nothing covers it");
}

bool pad_may_act(bool pressed)
{
    if (GetForegroundWindow() == g_hwnd) return true;
    if (!g_foreground_refused || game_window() || !launcher_uncovered()) return false;
    if (pressed) g_set_foreground(g_hwnd);
    return true;
}

void on_activate_app(bool active)
{
    if (active) g_foreground_refused = false;
}
