// The menu's pace as a rule over plain data, at the real 10 s and 60 s bounds; the animation
// clock it runs; and which window messages count as the player's input.
#include "shell/idle.h"
#include "shell/shell.h"
#include <gtest/gtest.h>

// Three tests fix the pace rule, the clock that takes that pace as an argument, and the message
// filter, each by passing plain values, so no window, timer or real waiting is involved.
TEST(idle_pace, full_in_use_slow_after_10_s_at_rest_after_60_s_or_without_the_focus)
{
    // The rows also fix which condition wins. A slide in progress gives Full even after 70 s or
    // without the focus; failing that, a lost focus or animations turned off gives Rest even at 0
    // ms; only then does the time since input decide.
    const struct {
        uint64_t since_input_ms;
        bool focused, animations, settling;
        Pace pace;
        const char* what;
        // clang-format off
    } cases[] = {
        // since    focus  anim   slide  pace
        {0,         true,  true,  false, Pace::Full, "right after input"},
        {9999,      true,  true,  false, Pace::Full, "a moment before 10 s"},
        {10000,     true,  true,  false, Pace::Slow, "10 s exactly"},
        {59999,     true,  true,  false, Pace::Slow, "a moment before 60 s"},
        {60000,     true,  true,  false, Pace::Rest, "60 s exactly"},
        {86400000,  true,  true,  false, Pace::Rest, "a day"},
        {0,         false, true,  false, Pace::Rest, "another window has the focus"},
        {20000,     false, true,  false, Pace::Rest, "no focus, after 20 s"},
        {0,         true,  false, false, Pace::Rest, "the system's animations off: draws on a change only"},
        {0,         true,  true,  true,  Pace::Full, "a slide in progress"},
        {70000,     true,  true,  true,  Pace::Full, "a slide runs to its end after 70 s"},
        {0,         false, true,  true,  Pace::Full, "and without the focus (a wheel turn over another's window)"},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(idle_pace({c.since_input_ms, c.focused, c.animations, c.settling}), c.pace) << c.what;
    // The first bound starts Slow and the second starts Rest, both inclusive: 99 is still Full,
    // 100 is already Slow and 300 is Rest.
    IdleBounds shorter = {100, 300};
    EXPECT_EQ(idle_pace({99, true, true, false}, shorter), Pace::Full) << "the bounds a test gives";
    EXPECT_EQ(idle_pace({100, true, true, false}, shorter), Pace::Slow);
    EXPECT_EQ(idle_pace({300, true, true, false}, shorter), Pace::Rest);
}

TEST(idle_pace, the_animation_clock_runs_with_the_frames_stands_at_rest_and_never_leaps)
{
    // Every row starts from a clock of 1000 and adds at most 100 ms, so a 5000 ms gap ends at
    // 1100, not 6000. Rest or switched-off animations add nothing, whatever the gap.
    const struct {
        uint64_t dt_ms;
        Pace pace;
        bool animations;
        uint64_t after;
        const char* what;
        // clang-format off
    } cases[] = {
        {16,    Pace::Full, true,  1016, "a frame at 60 Hz"},
        {50,    Pace::Slow, true,  1050, "a slow frame: the ribbons keep their speed"},
        {100,   Pace::Full, true,  1100, "100 ms, the most"},
        {5000,  Pace::Full, true,  1100, "a frame after 5 s hidden: no leap"},
        {5000,  Pace::Rest, true,  1000, "at rest"},
        {16,    Pace::Full, false, 1000, "the system's animations off"},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(advance_animation_clock(1000, c.dt_ms, c.pace, c.animations), c.after) << c.what;
}

TEST(idle_pace, keys_buttons_the_wheel_and_the_focus_count_as_input_and_the_rest_not)
{
    // A key or button counts when it goes down, not when it comes up, and gaining the focus counts
    // where losing it does not. WM_APP + 77 stands for an application message outside the accepted
    // ones.
    for (UINT msg : std::initializer_list<UINT>{WM_KEYDOWN, WM_SYSKEYDOWN, WM_LBUTTONDOWN, WM_RBUTTONDOWN,
                                                WM_MBUTTONDOWN, WM_MOUSEWHEEL, WM_MOUSEHWHEEL, WM_MOUSELEAVE,
                                                WM_SETFOCUS, kMsgShowSettings, kMsgGameEnded})
        EXPECT_TRUE(counts_as_input(msg)) << "message " << msg;
    // a mouse move counts only where the mouse went somewhere, which the window decides
    for (UINT msg : std::initializer_list<UINT>{WM_MOUSEMOVE, WM_PAINT, WM_SIZE, WM_TIMER, WM_KEYUP, WM_LBUTTONUP,
                                                WM_KILLFOCUS, WM_SETTINGCHANGE, WM_APP + 77})
        EXPECT_FALSE(counts_as_input(msg)) << "message " << msg;
}
