// clang-format off
// The launcher's one window: its class, its creation fitted to its monitor, its least size
// and its DPI changes, and the window procedure that turns keys, clicks and wheel turns into
// menu keys.
#include "shell/shell.h"
#include "shell/system.h"
#include "shell/foreground.h"
#include "shell/log.h"
#include "shell/window_size.h"
#include "game/game.h"
#include "install/install.h"
#include "menu/catalogue.h"
#include "menu/mouse.h"
#include "menu/navigation.h"
#include "render/render.h"
#include "shell/idle.h"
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

static PixelBox pixel_box(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// The work area of the monitor a window is on (or nearest to), and its frame at its DPI.
static PixelBox work_area_of(HWND hwnd)
{
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info);
    return pixel_box(info.rcWork);
}

static PixelSize frame_of(HWND hwnd, UINT dpi)
{
    SIZE outer = outer_size(0, 0, (DWORD)GetWindowLongW(hwnd, GWL_STYLE), dpi);
    return {outer.cx, outer.cy};
}

static std::wstring pixels_text(int w, int h) { return std::to_wstring(w) + L" x " + std::to_wstring(h); }

static void log_window(HWND hwnd, const wchar_t* when)
{
    RECT client = {};
    GetClientRect(hwnd, &client);
    PixelBox work = work_area_of(hwnd);
    log_line(std::wstring(L"window ") + when + L": client " + pixels_text(client.right, client.bottom) + L" at " +
             std::to_wstring(window_dpi(hwnd)) + L" dpi (" + dpi_awareness_text() + L"), work area " +
             pixels_text(work.width(), work.height()) + L" at " + std::to_wstring(work.left) + L"," +
             std::to_wstring(work.top));
}

HWND create_main_window(HINSTANCE instance)
{
    // made where Windows puts a new window, then fitted to the monitor that is
    SIZE first = outer_size(kFirstClient.w, kFirstClient.h, WS_OVERLAPPEDWINDOW, system_dpi());
    HWND hwnd = CreateWindowExW(0, kWindowClass, kWindowTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                first.cx, first.cy, nullptr, nullptr, instance, nullptr);
    if (!hwnd) return nullptr;  // make_main_window logs why, once for each new code
    UINT dpi = window_dpi(hwnd);
    PixelBox box = first_window_box(dpi, work_area_of(hwnd), frame_of(hwnd, dpi));
    SetWindowPos(hwnd, nullptr, box.left, box.top, box.width(), box.height(), SWP_NOZORDER | SWP_NOACTIVATE);
    BOOL dark = TRUE;
    DwmSetWindowAttribute(hwnd, 20 /* immersive dark mode */, &dark, sizeof dark);
    log_window(hwnd, L"made");
    return hwnd;
}

HWND make_main_window(HINSTANCE instance, HWND (*make)(HINSTANCE))
{
    ULONGLONG start = GetTickCount64();
    DWORD last = 0;
    for (int attempt = 1;; attempt++) {
        SetLastError(0);
        HWND hwnd = make(instance);
        uint32_t ms = (uint32_t)(GetTickCount64() - start);
        if (hwnd) {
            if (attempt > 1)
                log_line(L"the window was made at attempt " + std::to_wstring(attempt) + L", after " +
                         std::to_wstring(ms) + L" ms");
            return hwnd;
        }
        DWORD code = GetLastError();
        if (attempt == 1 || code != last)
            log_error(L"the window could not be made at attempt " + std::to_wstring(attempt) + L", after " +
                          std::to_wstring(ms) + L" ms",
                      code);
        last = code;
        if (ms >= g_window_retry.for_ms) {
            log_line(L"gave up making the window after " + std::to_wstring(attempt) + L" attempts in " +
                     std::to_wstring(ms) + L" ms; the last failed with " + error_code_text(code));
            return nullptr;
        }
        Sleep(g_window_retry.every_ms);
    }
}

// WM_GETMINMAXINFO: a drag stops at the least client of the window's DPI and work area.
static void set_least_size(HWND hwnd, MINMAXINFO& info)
{
    UINT dpi = window_dpi(hwnd);
    PixelSize frame = frame_of(hwnd, dpi);
    PixelSize least = least_client(dpi, work_area_of(hwnd), frame);
    info.ptMinTrackSize = {least.w + frame.w, least.h + frame.h};
}

// WM_DPICHANGED: the window takes the rectangle Windows suggests, the drawing the new DPI.
static void take_new_dpi(HWND hwnd, UINT dpi, const RECT& suggested)
{
    // the target first: the resize below draws at the new scale
    if (g_rt) g_rt->SetDpi((float)dpi, (float)dpi);
    SetWindowPos(hwnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    log_window(hwnd, L"moved to another DPI");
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
    note_input();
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
    come_forward_after_game();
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
    // the renames are not stopped halfway: a quit cuts them as a kill would, and the next
    // start finishes or undoes them from the journal
    else if (update_applying())
        confirm(tr(Text::quit_update_title), tr(Text::quit_update_text), [] { DestroyWindow(g_hwnd); });
    else if (download_can_be_stopped()) ask_stop_update(true);
    else DestroyWindow(g_hwnd);
}

LRESULT CALLBACK wndproc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (counts_as_input(msg)) note_input();
    switch (msg) {
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        resize_render_target(LOWORD(lp), HIWORD(lp));
        g_idle.repaint = true;
        return 0;
    case WM_PAINT:
        // the loop's frames paint the window; one that rests draws the next at once
        ValidateRect(hwnd, nullptr);
        g_idle.repaint = true;
        return 0;
    case WM_SETTINGCHANGE:
        read_animation_setting();
        return 0;
    case WM_GETMINMAXINFO:
        set_least_size(hwnd, *reinterpret_cast<MINMAXINFO*>(lp));
        return 0;
    case WM_DPICHANGED:
        take_new_dpi(hwnd, LOWORD(wp), *reinterpret_cast<const RECT*>(lp));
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
        // over an offer's notes a notch scrolls several lines, as the wheel does in a text
        if (notes_shown()) scroll_notes(GET_WHEEL_DELTA_WPARAM(wp) > 0 ? -kWheelNotesLines : kWheelNotesLines);
        else on_key(GET_WHEEL_DELTA_WPARAM(wp) > 0 ? Key::Up : Key::Down);
        return 0;
    case WM_ACTIVATEAPP:
        on_activate_app(wp != FALSE);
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
