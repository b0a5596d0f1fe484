// The menu's pace: the rule, the animation clock, what counts as input, and the loop's record
// of them.
#include "shell/idle.h"
#include "menu/model.h"
#include "shell/log.h"
#include "shell/pacing.h"
#include "shell/shell.h"
#include <algorithm>
#include <cwchar>
#include <string>

Pace idle_pace(const IdleFacts& facts, const IdleBounds& bounds)
{
    if (facts.settling) return Pace::Full;
    if (!facts.focused || !facts.animations || facts.since_input_ms >= bounds.rest_after_ms) return Pace::Rest;
    if (facts.since_input_ms >= bounds.slow_after_ms) return Pace::Slow;
    return Pace::Full;
}

uint64_t advance_animation_clock(uint64_t clock_ms, uint64_t dt_ms, Pace pace, bool animations)
{
    if (pace == Pace::Rest || !animations) return clock_ms;
    return clock_ms + std::min<uint64_t>(dt_ms, kAnimationStepMaxMs);
}

bool counts_as_input(UINT msg)
{
    switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
    case WM_MOUSELEAVE:
    case WM_SETFOCUS:
    case kMsgShowSettings:  // the game asks for the settings: the player is there
    case kMsgGameEnded:     // the player comes back from the game
        return true;
    }
    return false;
}

IdleBounds idle_bounds_from_environment()
{
    wchar_t buf[64] = {};
    DWORD n = GetEnvironmentVariableW(L"DUSK_IDLE_AFTER_MS", buf, 64);
    if (n == 0 || n >= 64) return kIdleBounds;
    wchar_t* rest = nullptr;
    uint64_t slow = wcstoull(buf, &rest, 10);
    if (!rest || *rest != L',') return kIdleBounds;
    uint64_t at_rest = wcstoull(rest + 1, nullptr, 10);
    return slow > 0 && at_rest >= slow ? IdleBounds{slow, at_rest} : kIdleBounds;
}

// --- the loop's side ---

uint64_t idle_now_ms() { return (uint64_t)g_frame_clock.now_us() / 1000; }

void note_input() { g_idle.last_input_ms = idle_now_ms(); }

void read_animation_setting()
{
    g_idle.setting_read_ms = idle_now_ms();
    BOOL on = TRUE;
    // where the system cannot say, the menu moves as it always did
    if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &on, 0)) on = TRUE;
    g_idle.show_animations = on != FALSE;
}

static bool menu_settling()
{
    if (g_cat_pos != (float)g_cat) return true;
    for (const Category& c : g_cats)
        if (c.sel_pos != (float)c.sel) return true;
    return false;
}

static const wchar_t* pace_name(Pace p)
{
    switch (p) {
    case Pace::Full:
        return L"full rate";
    case Pace::Slow:
        return L"slow (20 frames a second)";
    case Pace::Rest:
        return L"rest (draws on a change)";
    }
    return L"";
}

Pace current_pace()
{
    uint64_t now = idle_now_ms();
    if (now - std::min(now, g_idle.setting_read_ms) >= kSettingReadMs) read_animation_setting();
    IdleFacts facts = {now - std::min(now, g_idle.last_input_ms), GetForegroundWindow() == g_hwnd,
                       g_idle.show_animations, menu_settling()};
    Pace pace = idle_pace(facts, g_idle.bounds);
    if (pace != g_idle.pace) {
        log_line(std::wstring(L"menu pace: ") + pace_name(pace) + L", after " +
                 std::to_wstring(g_idle.frames - g_idle.frames_at_change) + L" frames at " + pace_name(g_idle.pace));
        g_idle.frames_at_change = g_idle.frames;
        // a rest begins with a look at the screen as it is
        g_idle.last_check_ms = 0;
        // and the animations go on from where they stood, with no step for the time at rest
        if (g_idle.pace == Pace::Rest) g_idle.last_frame_ms = now;
        g_idle.pace = pace;
    }
    return pace;
}

float animation_seconds_for_frame()
{
    uint64_t now = idle_now_ms();
    uint64_t dt = g_idle.frames ? now - std::min(now, g_idle.last_frame_ms) : 0;
    g_idle.animation_ms = advance_animation_clock(g_idle.animation_ms, dt, g_idle.pace, g_idle.show_animations);
    g_idle.last_frame_ms = now;
    return animation_seconds();
}

float animation_seconds() { return (float)((double)g_idle.animation_ms / 1000.0); }
