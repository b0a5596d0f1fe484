// clang-format off
// The launcher's one window: its class, its creation at the system DPI, and the window
// procedure that turns keys, clicks and wheel turns into menu keys.
#include "shell/shell.h"
#include "game/game.h"
#include "install/install.h"
#include "menu/catalogue.h"
#include "menu/mouse.h"
#include "menu/navigation.h"
#include "render/render.h"
#include "shell/log.h"
#include "texts/texts.h"
#include "update/update.h"
#include "update/download.h"
#include <dwmapi.h>
#include <windowsx.h>

// virtual key -> menu key; anything else is ignored
static const struct { WPARAM vk; Key key; } kKeyMap[] = {
    {VK_LEFT, Key::Left},     {VK_RIGHT, Key::Right},
    {VK_UP, Key::Up},         {VK_DOWN, Key::Down},
    {VK_RETURN, Key::Select}, {VK_SPACE, Key::Select},
    {VK_ESCAPE, Key::Back},   {VK_BACK, Key::Back},
};
// clang-format on

void register_window_class(HINSTANCE instance)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = wndproc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, L"APPICON");
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        log_error(L"could not register the window class", GetLastError());
}

HWND create_main_window(HINSTANCE instance)
{
    UINT dpi = GetDpiForSystem();
    RECT r = {0, 0, MulDiv(1280, (int)dpi, 96), MulDiv(720, (int)dpi, 96)};
    AdjustWindowRectExForDpi(&r, WS_OVERLAPPEDWINDOW, FALSE, 0, dpi);
    HWND hwnd = CreateWindowExW(0, kWindowClass, kWindowTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
    if (!hwnd) {
        log_error(L"could not make the window", GetLastError());
        return nullptr;
    }
    log_line(L"window made: " + std::to_wstring(r.right - r.left) + L" x " + std::to_wstring(r.bottom - r.top) +
             L" pixels at " + std::to_wstring(dpi) + L" dpi");
    BOOL dark = TRUE;
    DwmSetWindowAttribute(hwnd, 20 /* immersive dark mode */, &dark, sizeof dark);
    return hwnd;
}

void click_at(int x, int y)
{
    D2D1_POINT_2F p = client_to_logical(x, y);
    mouse_click(p.x, p.y);
}

void mouse_moved_to(int x, int y)
{
    // Windows also sends a move when a window appears or moves under a mouse that stays put:
    // only a move of the mouse itself may move a highlight the keys have put somewhere
    static LPARAM last = -1;
    LPARAM at = MAKELPARAM(x, y);
    if (at == last && g_pointer.in) return;
    last = at;
    if (!g_pointer.in) {
        TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, g_hwnd, 0};
        TrackMouseEvent(&track);
    }
    D2D1_POINT_2F p = client_to_logical(x, y);
    mouse_move(p.x, p.y);
}

void come_back_from_game()
{
    if (g_overlay) {
        g_overlay = false;
        build_menu();
    }
    SetWindowPos(g_hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    g_hidden_for_game = false;
    ShowWindow(g_hwnd, SW_SHOW);
    SetForegroundWindow(g_hwnd);
}

void ask_stop_and_quit()
{
    confirm(tr(Text::stop_and_quit_title), tr(Text::stop_installing_text), [] {
        stop_installer();
        DestroyWindow(g_hwnd);
    });
}

void ask_before_closing()
{
    if (g_mode == Mode::Installing) ask_stop_and_quit();
    // the copy cannot be stopped halfway: quitting leaves whatever it has not yet replaced
    else if (update_applying())
        confirm(tr(Text::quit_update_title), tr(Text::quit_update_text), [] { DestroyWindow(g_hwnd); });
    else if (download_can_be_stopped()) ask_stop_update(true);
    else DestroyWindow(g_hwnd);
}

LRESULT CALLBACK wndproc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        resize_render_target(LOWORD(lp), HIWORD(lp));
        return 0;
    case WM_CLOSE:
        ask_before_closing();
        return 0;
    case WM_KEYDOWN:
        for (const auto& m : kKeyMap)
            if (m.vk == wp) on_key(m.key);
        return 0;
    case WM_LBUTTONDOWN:
        click_at(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        return 0;
    case WM_RBUTTONDOWN:
        on_key(Key::Back);
        return 0;
    case WM_MOUSEMOVE:
        mouse_moved_to(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
        return 0;
    case WM_MOUSELEAVE:
        mouse_left_window();
        return 0;
    case WM_MOUSEWHEEL:
        on_key(GET_WHEEL_DELTA_WPARAM(wp) > 0 ? Key::Up : Key::Down);
        return 0;
    case kMsgGameEnded:
        come_back_from_game();
        return 0;
    case kMsgShowSettings:
        show_settings_overlay();
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}
