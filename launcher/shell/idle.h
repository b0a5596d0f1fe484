// How often the menu draws. In use, at the full rate; after 10 s without input, about 20 frames
// a second; after 60 s without input, or while another window has the focus, it rests: the
// ribbons and the pulse stop and a frame is drawn only when what it shows changes. The
// system's "show animations" setting off, nothing moves and the menu draws only on a change.
// The rule is plain arithmetic over plain data (idle_pace); the loop keeps the facts.
#pragma once
#include <windows.h>
#include <cstdint>

enum class Pace : int32_t {
    Full,  // every pass draws, paced by the present and the pacing floor
    Slow,  // a frame every kSlowFrameMs
    Rest,  // a frame only when the screen's digest changed; the animation clock stands
};

// After how long without input the menu slows down, and after how long it rests.
struct IdleBounds {
    uint64_t slow_after_ms, rest_after_ms;
};
constexpr IdleBounds kIdleBounds = {10000, 60000};
constexpr uint32_t kSlowFrameMs = 50;          // 20 frames a second
constexpr uint32_t kRestCheckMs = 250;         // how often a resting menu looks for a change
constexpr uint32_t kAnimationStepMaxMs = 100;  // the animations' most between two frames
constexpr uint32_t kSettingReadMs = 1000;      // how often the "show animations" setting is read

// DUSK_IDLE_AFTER_MS=SLOW,REST gives other bounds, so that an end-to-end test need not sit
// out a minute; unset or unreadable, the real ones. Tests only.
IdleBounds idle_bounds_from_environment();

// What decides the pace.
struct IdleFacts {
    uint64_t since_input_ms;  // since the last input, or since the start
    bool focused;             // the launcher's window is the foreground window
    bool animations;          // the system's "show animations" setting
    bool settling;            // the category bar or a list still slides toward its place
};
// A slide runs at the full rate to its end, whatever else holds: it follows a change.
Pace idle_pace(const IdleFacts& facts, const IdleBounds& bounds = kIdleBounds);

// The animation clock after a frame drawn dt_ms after the last: it stands at rest and with the
// animations off, and never leaps more than kAnimationStepMaxMs (a pause, a hidden window).
uint64_t advance_animation_clock(uint64_t clock_ms, uint64_t dt_ms, Pace pace, bool animations);

// Whether a window message is the player's input (keys, buttons, the wheel, the focus coming
// back). A mouse move counts only where the mouse went somewhere (shell/window.cpp).
bool counts_as_input(UINT msg);

// --- the loop's side (shell/idle.cpp) ---
struct IdleState {
    IdleBounds bounds = kIdleBounds;  // tests shorten them
    uint64_t last_input_ms = 0;       // on g_frame_clock, in milliseconds
    bool show_animations = true;      // SPI_GETCLIENTAREAANIMATION, read at start, on a change
    uint64_t setting_read_ms = 0;     // and once a second, when it was last read
    bool repaint = false;             // the window must be drawn whatever its digest (WM_PAINT, a resize)
    Pace pace = Pace::Full;
    uint64_t last_frame_ms = 0;     // when the last frame was drawn
    uint64_t last_check_ms = 0;     // when a resting menu last looked for a change
    uint64_t animation_ms = 0;      // the animation clock
    uint64_t frames = 0;            // frames drawn since the start
    uint64_t frames_at_change = 0;  // frames drawn when the pace last changed
};
extern IdleState g_idle;

uint64_t idle_now_ms();  // g_frame_clock's time, in milliseconds
// The player did something: the full rate from this pass on.
void note_input();
// Reads the system's "show animations" setting into g_idle. Windows broadcasts its change
// (WM_SETTINGCHANGE), but a program may change it without, so the loop reads it once a second too.
void read_animation_setting();
// The pace for this pass, from the facts as they are now; a change is logged.
Pace current_pace();
// A frame is drawn: the animation clock moves on by the pace; its value in seconds.
float animation_seconds_for_frame();
// The animation clock's value as the last frame drew it, for a digest of the same screen.
float animation_seconds();
