// The pacing floor: how long a frame pass sleeps after its present, by the pass's length and
// the display's refresh rate, and the loop's two ends of a frame driven through a clock of
// the test's own; the real timer, and the wait between slow frames that a message ends.
#include "shell/pacing.h"
#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(pacing_floor, a_fast_frame_sleeps_out_its_interval_and_a_slow_one_not_at_all)
{
    const struct {
        int64_t frame_us;
        double hz;
        int64_t sleep_us;
        const char* what;
        // clang-format off
    } cases[] = {
        // frame   refresh   sleep   case
        {2000,     60,       14666,  "60 Hz, a fast frame"},
        {12499,    60,       4167,   "60 Hz, just under three quarters of 16.7 ms"},
        {12500,    60,       0,      "60 Hz, three quarters exactly"},
        {16000,    60,       0,      "60 Hz, a present that waited for the vertical blank"},
        {40000,    60,       0,      "60 Hz, a frame slower than the display"},
        {1000,     144,      5944,   "144 Hz, a fast frame"},
        {5300,     144,      0,      "144 Hz, over three quarters of 6.9 ms"},
        {6900,     144,      0,      "144 Hz, a present that waited"},
        {500,      240,      3666,   "240 Hz, a fast frame"},
        {3100,     240,      1066,   "240 Hz, just under three quarters of 4.2 ms"},
        {3200,     240,      0,      "240 Hz, over three quarters"},
        {4000,     0,        12666,  "unknown rate: paced as 60 Hz"},
        {4000,     1,        12666,  "the display mode's hardware default: paced as 60 Hz"},
        {13000,    0,        0,      "unknown rate, a slow frame"},
        {0,        60,       16666,  "a frame of no time at all"},
        {-50,      60,       16666,  "a clock that stepped back counts as no time"},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(pacing_sleep_us(c.frame_us, c.hz), c.sleep_us) << c.what;
}

// A clock of the test's own: time moves only when the test or a sleep moves it.
static int64_t g_now = 0;
static double g_hz = 60;
static std::vector<int64_t> g_sleeps;
static int64_t fake_now() { return g_now; }
static void fake_sleep(int64_t us)
{
    g_sleeps.push_back(us);
    g_now += us;
}
static double fake_hz() { return g_hz; }

TEST(pacing_floor, the_loop_sleeps_after_a_pass_by_the_clock_from_the_pass_start_to_after_its_present)
{
    FrameClock real = g_frame_clock;
    g_frame_clock = {fake_now, fake_sleep, fake_hz, fake_sleep};
    const struct {
        double hz;
        int64_t pass_us;
        std::vector<int64_t> sleeps;
        const char* what;
        // clang-format off
    } cases[] = {
        {60,  3000,  {13666}, "a 3 ms pass on a 60 Hz display"},
        {144, 3000,  {3944},  "a 3 ms pass on a 144 Hz display"},
        {240, 3500,  {0},     "a 3.5 ms pass on a 240 Hz display"},
        {60,  16600, {0},     "a pass whose present waited"},
        {0,   1000,  {15666}, "a 1 ms pass on a display of unknown rate"},
    };
    // clang-format on
    for (const auto& c : cases) {
        g_hz = c.hz;
        g_sleeps.clear();
        g_now = 1000000;
        begin_frame_pass();
        g_now += c.pass_us;
        end_frame_pass();
        std::vector<int64_t> expected = c.sleeps[0] ? c.sleeps : std::vector<int64_t>{};
        EXPECT_EQ(g_sleeps, expected) << c.what;
        if (c.sleeps[0]) {
            EXPECT_EQ(g_now, 1000000 + (int64_t)(1e6 / (c.hz >= 2 ? c.hz : 60))) << c.what << ": one whole interval";
        }
    }
    g_frame_clock = real;
}

TEST(pacing_floor, the_real_timer_sleeps_about_as_long_as_asked)
{
    // only a lower bound: a loaded machine may wake a sleeper late, never early
    int64_t start = g_frame_clock.now_us();
    g_frame_clock.sleep_us(5000);
    EXPECT_GE(g_frame_clock.now_us() - start, 4900);
    EXPECT_GE(g_frame_clock.refresh_hz(), 0);
    release_frame_timer();
}

TEST(pacing_floor, the_wait_between_slow_frames_ends_at_a_message_and_else_at_its_time)
{
    MSG m;
    PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE);  // the thread's message queue
    DWORD self = GetCurrentThreadId();
    // bounds far from the waits' own, so a loaded machine cannot blur them
    const int64_t long_wait = 60000000, ended_early = 30000000;

    PostThreadMessageW(self, WM_APP + 5, 0, 0);
    int64_t start = g_frame_clock.now_us();
    g_frame_clock.wait_us(long_wait);
    EXPECT_LT(g_frame_clock.now_us() - start, ended_early) << "a message already queued ends it";
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {}

    std::thread poster([self] {
        Sleep(100);
        PostThreadMessageW(self, WM_APP + 6, 0, 0);
    });
    start = g_frame_clock.now_us();
    g_frame_clock.wait_us(long_wait);
    EXPECT_LT(g_frame_clock.now_us() - start, ended_early) << "a message that comes during it ends it";
    poster.join();
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {}

    start = g_frame_clock.now_us();
    g_frame_clock.wait_us(20000);
    EXPECT_GE(g_frame_clock.now_us() - start, 19900) << "with no message it waits its time out";
    release_frame_timer();
}
