// The main loop: drain the messages, poll the installer and updater records, then, while
// the window shows, poll the controller and draw a frame, with the pacing floor under the
// present's wait. Hidden, minimised or covered, it naps.
#include "shell/shell.h"
#include "shell/gamepad.h"
#include "shell/pacing.h"
#include "shell/support_file.h"
#include "install/install.h"
#include "menu/package_browser.h"
#include "render/render.h"
#include "update/update.h"

bool window_is_showing() { return IsWindowVisible(g_hwnd) && !IsIconic(g_hwnd); }

Mode menu_mode() { return update_running() ? Mode::Updating : Mode::Menu; }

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
        Sleep(50);
        return true;
    }
    if (g_xget) poll_pad();
    draw_frame();
    end_frame_pass();
    return true;
}

void run_main_loop()
{
    while (main_loop_pass()) {}
}
