// The main loop's pass: WM_QUIT ends it at once, and a hidden window is neither drawn nor
// polled for the controller.
// ctest: desktop
#include "shell/shell.h"
#include "support.h"
#include <gtest/gtest.h>

class main_loop : public fresh_launcher {};

TEST_F(main_loop, quit_ends_the_pass_and_leaves_the_messages_behind_it_queued)
{
    TempDir dir;
    use_root(dir.path());
    const UINT later = WM_APP + 77;
    // posted as a message of its own, so that it queues in front of the next one
    PostThreadMessageW(GetCurrentThreadId(), WM_QUIT, 0, 0);
    PostThreadMessageW(GetCurrentThreadId(), later, 0, 0);
    EXPECT_FALSE(main_loop_pass());
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, later);
}

TEST_F(main_loop, a_pass_without_quit_goes_on)
{
    TempDir dir;
    use_root(dir.path());  // no window showing (g_hwnd is null): the pass only polls and naps
    PostThreadMessageW(GetCurrentThreadId(), WM_APP + 78, 0, 0);
    EXPECT_TRUE(main_loop_pass());
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << "every pending message was taken";
}

TEST_F(main_loop, a_hidden_or_minimised_window_is_not_showing)
{
    HWND w = CreateWindowExW(0, L"STATIC", L"probe", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(w, nullptr);
    g_hwnd = w;
    EXPECT_FALSE(window_is_showing());
    ShowWindow(w, SW_SHOWNORMAL);
    EXPECT_TRUE(window_is_showing());
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_FALSE(window_is_showing());
    ShowWindow(w, SW_RESTORE);
    EXPECT_TRUE(window_is_showing());
    DestroyWindow(w);
}
