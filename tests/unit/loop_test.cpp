// The main loop's pass: WM_QUIT ends it at once, and a hidden window is neither drawn nor
// polled for the controller. The menu's pace on the real window, on a clock of the test's own:
// the full rate, 20 frames a second, the rest that draws only on a change, input that ends
// it, the focus, the system's animations off; and the digest a resting menu compares.
// ctest: desktop
#include "install/install.h"
#include "menu/model.h"
#include "menu/navigation.h"
#include "menu/mouse.h"
#include "render/render.h"
#include "shell/idle.h"
#include "shell/pacing.h"
#include "shell/shell.h"
#include "support.h"
#include "update/update.h"
#include <gtest/gtest.h>
#include <functional>
#include <vector>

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

// --- the menu's pace on the real window, on a clock of the test's own ---

// Time moves only by the loop's sleeps and waits; a wait ends at once when a message is queued,
// as MsgWaitForMultipleObjectsEx does.
static int64_t g_now_us = 0;
static std::vector<int64_t> g_waits;
static int64_t fake_now() { return g_now_us; }
static void fake_sleep(int64_t us) { g_now_us += us; }
static double fake_hz() { return 60; }
static void fake_wait(int64_t us)
{
    MSG m;
    if (PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) return;
    g_waits.push_back(us);
    g_now_us += us;
}

class menu_pace : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { prepare_window_and_drawing(); }
    void SetUp() override
    {
        start_menu_in(dir.path());
        write_file(dir / L"version.txt", "0.0.7\n");
        real_clock = g_frame_clock;
        g_frame_clock = {fake_now, fake_sleep, fake_hz, fake_wait};
        g_now_us = 1000000000;
        g_waits.clear();
        g_idle.bounds = {500, 1500};  // the real 10 s and 60 s are idle_test's
        g_cat_pos = (float)g_cat;
        // the least window draws quickest; the mouse stays clear of it, so no move counts as input
        SetCursorPos(1900, 1060);
        g_hwnd = create_main_window(GetModuleHandleW(nullptr));
        ASSERT_NE(g_hwnd, nullptr);
        SetWindowPos(g_hwnd, nullptr, 0, 0, 960, 540, SWP_NOZORDER);
        ShowWindow(g_hwnd, SW_SHOW);
        SetForegroundWindow(g_hwnd);
        ASSERT_EQ(GetForegroundWindow(), g_hwnd);
        note_input();
    }
    void TearDown() override
    {
        g_frame_clock = real_clock;
        release_render_target();
        if (IsWindow(g_hwnd)) DestroyWindow(g_hwnd);
        g_hwnd = nullptr;
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {}
    }
    // Runs passes until the clock has moved on by ms: the frames drawn meanwhile.
    static uint64_t run_for(uint64_t ms)
    {
        uint64_t end = idle_now_ms() + ms, before = g_idle.frames;
        for (int passes = 0; idle_now_ms() < end; passes++) {
            EXPECT_TRUE(main_loop_pass());
            if (passes > 100000) {
                ADD_FAILURE() << "the clock stands: a pass neither slept nor waited";
                break;
            }
        }
        return g_idle.frames - before;
    }
    // At rest, and the first look at the screen taken.
    static void rest()
    {
        run_for(g_idle.bounds.rest_after_ms + 500);
        ASSERT_EQ(g_idle.pace, Pace::Rest);
    }
    TempDir dir;
    FrameClock real_clock = {};
};

TEST_F(menu_pace, every_pass_draws_in_use_20_a_second_after_the_slow_bound_and_none_at_rest)
{
    // a refresh interval a frame, as the fake present takes no time
    EXPECT_NEAR((double)run_for(500), 30, 1) << "the full rate";
    EXPECT_NEAR((double)run_for(1000), 20, 1) << "20 frames a second";
    for (int64_t w : g_waits) EXPECT_LE(w, 50000) << "a slow menu waits for its next frame, no longer";
    float t = animation_seconds();
    g_waits.clear();
    EXPECT_EQ(run_for(10000), 0u) << "at rest nothing changes, so nothing is drawn";
    EXPECT_EQ(animation_seconds(), t) << "the ribbons and the pulse stand";
    ASSERT_FALSE(g_waits.empty());
    for (int64_t w : g_waits)
        EXPECT_EQ(w, (int64_t)kRestCheckMs * 1000) << "a rest waits on the messages between looks";
}

TEST_F(menu_pace, a_resting_menu_draws_once_for_each_change_of_what_it_shows)
{
    rest();
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"a message opens", [] { message(L"Title", L"A text"); }},
        {"the install screen", [] { g_mode = Mode::Installing; }},
        {"the installer's progress",
         [] {
             std::lock_guard<std::mutex> lock(g_inst.mutex);
             g_inst.steps = 3;
             g_inst.step = 2;
         }},
        {"a line of the installer",
         [] {
             std::lock_guard<std::mutex> lock(g_inst.mutex);
             g_inst.log.push_back(L"cc -c part.cpp");
         }},
        {"the update panel", [] { g_mode = Mode::Updating; }},
        {"the update's status",
         [] {
             std::lock_guard<std::mutex> lock(g_upd.mutex);
             g_upd.status = L"Unpacking";
         }},
        {"the system asks for a repaint", [] { InvalidateRect(g_hwnd, nullptr, FALSE); }},
    };
    for (const auto& c : changes) {
        c.change();
        EXPECT_EQ(run_for(1000), 1u) << c.what;
        EXPECT_EQ(run_for(1000), 0u) << "nothing more after " << c.what;
        EXPECT_EQ(g_idle.pace, Pace::Rest) << c.what << " is no input";
    }
    // a new size is drawn at once; the X server's repaint of the window may follow it a moment
    // later, and then the menu rests again
    SetWindowPos(g_hwnd, nullptr, 0, 0, 1000, 600, SWP_NOZORDER | SWP_NOMOVE);
    uint64_t frames = run_for(1000);
    EXPECT_GE(frames, 1u) << "the window's size";
    for (int second = 0; second < 10 && frames; second++) frames = run_for(1000);
    EXPECT_EQ(frames, 0u) << "the menu rests again after a new size";
    EXPECT_EQ(g_idle.pace, Pace::Rest);
}

TEST_F(menu_pace, input_brings_the_full_rate_back_at_the_next_pass_and_the_animations_go_on_from_where_they_stood)
{
    rest();
    float t = animation_seconds();
    uint64_t frames = g_idle.frames;
    int32_t sel = g_cats[g_cat].sel;
    PostMessageW(g_hwnd, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_TRUE(main_loop_pass());
    EXPECT_EQ(g_idle.frames, frames + 1) << "the pass that took the key drew";
    EXPECT_EQ(g_idle.pace, Pace::Full);
    EXPECT_EQ(g_cats[g_cat].sel, sel + 1);
    EXPECT_EQ(animation_seconds(), t) << "no leap for the time at rest";
    EXPECT_NEAR((double)run_for(500), 30, 1);
    EXPECT_NEAR(animation_seconds() - t, 0.5, 0.02);
    for (UINT msg : {(UINT)WM_MOUSEWHEEL, (UINT)WM_RBUTTONDOWN}) {
        rest();
        frames = g_idle.frames;
        PostMessageW(g_hwnd, msg, msg == WM_MOUSEWHEEL ? MAKEWPARAM(0, 120) : 0, 0);
        EXPECT_TRUE(main_loop_pass());
        EXPECT_EQ(g_idle.frames, frames + 1) << "message " << msg;
        EXPECT_EQ(g_idle.pace, Pace::Full) << "message " << msg;
    }
}

TEST_F(menu_pace, without_the_focus_the_menu_rests_and_the_focus_coming_back_is_input)
{
    HWND other = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 400, 200, 100,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    SetForegroundWindow(other);
    ASSERT_NE(GetForegroundWindow(), g_hwnd);
    note_input();
    EXPECT_LE(run_for(500), 1u) << "one look at the screen, then rest";
    EXPECT_EQ(g_idle.pace, Pace::Rest);
    EXPECT_EQ(run_for(1000), 0u);
    SetForegroundWindow(g_hwnd);
    EXPECT_NEAR((double)run_for(500), 30, 1) << "the full rate";
    DestroyWindow(other);
}

// The system's setting as the test found it, put back however the test ends.
struct AnimationSetting {
    BOOL was = TRUE;
    AnimationSetting() { SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &was, 0); }
    ~AnimationSetting() { set(was); }
    // for this session only: nothing is written to the user's profile
    static bool set(BOOL on) { return SystemParametersInfoW(SPI_SETCLIENTAREAANIMATION, 0, (PVOID)(uintptr_t)on, 0); }
};

TEST_F(menu_pace, with_the_systems_animations_off_nothing_moves_and_a_key_puts_the_list_at_its_place)
{
    AnimationSetting setting;
    ASSERT_TRUE(AnimationSetting::set(FALSE));
    run_for(kSettingReadMs);
    ASSERT_FALSE(g_idle.show_animations) << "read again within a second";
    float t = animation_seconds();
    EXPECT_EQ(run_for(1000), 0u) << "with nothing moving a frame is drawn only on a change";
    EXPECT_EQ(animation_seconds(), t) << "the ribbons stand";
    uint64_t frames = g_idle.frames;
    PostMessageW(g_hwnd, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_TRUE(main_loop_pass());
    EXPECT_EQ(g_idle.frames, frames + 1);
    EXPECT_EQ(g_cats[g_cat].sel_pos, (float)g_cats[g_cat].sel) << "no slide: the list is at its place at once";
    EXPECT_EQ(run_for(1000), 0u);

    ASSERT_TRUE(AnimationSetting::set(TRUE));
    SendMessageW(g_hwnd, WM_SETTINGCHANGE, SPI_SETCLIENTAREAANIMATION, 0);
    EXPECT_TRUE(g_idle.show_animations) << "a broadcast change is read at once";
}

TEST_F(menu_pace, a_hidden_window_draws_nothing_and_waits_on_the_messages)
{
    run_for(100);
    ShowWindow(g_hwnd, SW_HIDE);
    g_waits.clear();
    EXPECT_EQ(run_for(1000), 0u);
    ASSERT_FALSE(g_waits.empty());
    for (int64_t w : g_waits) EXPECT_EQ(w, 50000);
    ShowWindow(g_hwnd, SW_SHOW);
    EXPECT_GE(run_for(100), 5u) << "shown again, at the rate it had";
}

// --- the digest a resting menu compares ---

TEST_F(menu_pace, a_digest_pass_is_the_digest_of_the_frame_drawn_and_draws_or_moves_nothing)
{
    draw_frame();
    EXPECT_EQ(frame_digest(), g_drawn_digest) << "else a resting menu would draw at every look";
    // in the middle of a slide
    g_cats[g_cat].sel = 1;
    draw_frame();
    float pos = g_cats[g_cat].sel_pos;
    ASSERT_GT(pos, 0.0f);
    ASSERT_LT(pos, 1.0f);
    uint64_t frames = g_idle.frames;
    EXPECT_EQ(frame_digest(), g_drawn_digest);
    EXPECT_EQ(g_cats[g_cat].sel_pos, pos) << "a digest pass moves no animation";
    EXPECT_EQ(g_idle.frames, frames);
}

TEST_F(menu_pace, the_digest_moves_with_everything_the_screen_shows)
{
    const int32_t settings = category_index(L"Settings");
    auto nothing = [] {};
    const struct {
        const char* what;
        std::function<void()> given, change;
    } cases[] = {
        {"the selected row", nothing, [] { g_cats[g_cat].sel = 1; }},
        {"the category", nothing, [=] { g_cat = settings; }},
        {"a dialog", nothing, [] { message(L"Title", L"A text"); }},
        {"the picker's highlight",
         [=] {
             g_cat = settings;
             open_choice(0);
             g_choice_sel = 0;
         },
         [] { g_choice_sel = 1; }},
        {"the animation clock", nothing, [] { g_idle.animation_ms += 16; }},
        {"the install screen's amounts",
         [] {
             g_mode = Mode::Installing;
             std::lock_guard<std::mutex> lock(g_inst.mutex);
             g_inst.total = 100;
         },
         [] {
             std::lock_guard<std::mutex> lock(g_inst.mutex);
             g_inst.done = 1;
         }},
        {"the update's bytes",
         [] {
             g_mode = Mode::Updating;
             std::lock_guard<std::mutex> lock(g_upd.mutex);
             g_upd.bytes_total = 1e8;
         },
         [] {
             std::lock_guard<std::mutex> lock(g_upd.mutex);
             g_upd.bytes_done = 1e6;
         }},
        {"the mouse over a button", [] { confirm(L"Sure?", L"A question", [] {}); },
         [] {
             g_pointer = {430, 466, true};
         }},
    };
    HWND window = g_hwnd;
    for (const auto& c : cases) {
        start_menu_in(dir.path());
        g_hwnd = window;
        g_cat_pos = (float)g_cat;
        c.given();
        for (Category& cat : g_cats) cat.sel_pos = (float)cat.sel;
        g_cat_pos = (float)g_cat;
        draw_frame();
        uint64_t before = frame_digest();
        ASSERT_EQ(before, g_drawn_digest) << c.what;
        c.change();
        EXPECT_NE(frame_digest(), before) << c.what;
    }
}
