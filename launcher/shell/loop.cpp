// The main loop: drain the messages, poll the installer and updater records, then, while
// the window shows, poll the controller and draw at the menu's pace (shell/idle.h): every pass
// with the pacing floor under the present's wait, a frame every 50 ms, or, at rest, a frame
// only when the screen changed. Between frames of a slow or resting menu, and while hidden,
// minimised or covered, it waits on the message queue, so input ends the wait.
#include "shell/shell.h"
#include "shell/gamepad.h"
#include "shell/idle.h"
#include "shell/pacing.h"
#include "shell/support_file.h"
#include "install/install.h"
#include "menu/package_browser.h"
#include "render/render.h"
#include "update/update.h"

constexpr int64_t kNapUs = 50000;  // the wait of a window that shows nothing

bool window_is_showing() { return IsWindowVisible(g_hwnd) && !IsIconic(g_hwnd); }

Mode menu_mode() { return update_running() ? Mode::Updating : Mode::Menu; }

static int64_t refresh_interval_us()
{
    double hz = g_frame_clock.refresh_hz();
    return (int64_t)(1e6 / (hz >= 2 ? hz : kDefaultRefreshHz));
}

// Waits until ms on the idle clock, or until a message comes.
static void wait_until_ms(uint64_t due_ms)
{
    uint64_t now = idle_now_ms();
    if (due_ms > now) g_frame_clock.wait_us((int64_t)(due_ms - now) * 1000);
}

static void draw_slowly()
{
    uint64_t now = idle_now_ms(), due = g_idle.last_frame_ms + kSlowFrameMs;
    if (now >= due) {
        draw_frame();
        due = now + kSlowFrameMs;  // from when this one began, and a wait even if it drew nothing
    }
    wait_until_ms(due);
}

// At rest a frame is drawn only when what it would show differs from the last one drawn. A
// connected controller is still read every refresh interval, so a press wakes the menu in time.
static void draw_on_change()
{
    uint64_t now = idle_now_ms();
    if (!g_idle.last_check_ms || now - g_idle.last_check_ms >= kRestCheckMs) {
        g_idle.last_check_ms = now;
        if (g_idle.repaint || !g_rt || frame_digest() != g_drawn_digest) draw_frame();
    }
    if (g_pad_connected) g_frame_clock.wait_us(refresh_interval_us());
    else wait_until_ms(g_idle.last_check_ms + kRestCheckMs);
}

bool main_loop_pass()
{
    begin_frame_pass();
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) return false;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    poll_install();
    poll_update();
    poll_package_browser();
    poll_support_file();
    // a covered window naps like a hidden one: nothing drawn there would be seen
    if (!window_is_showing() || target_is_occluded()) {
        g_idle.repaint = true;  // whatever it showed may be gone when it shows again
        g_frame_clock.wait_us(kNapUs);
        return true;
    }
    if (g_xget) poll_pad();
    switch (current_pace()) {
    case Pace::Full:
        draw_frame();
        end_frame_pass();
        break;
    case Pace::Slow:
        draw_slowly();
        break;
    case Pace::Rest:
        draw_on_change();
        break;
    }
    return true;
}

void run_main_loop()
{
    while (main_loop_pass()) {}
}
