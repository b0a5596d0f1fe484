// The pacing floor under the present's wait: a frame pass that took less than 3/4 of the
// display's refresh interval sleeps out the rest of it, so a present that does not wait
// for the vertical blank (a virtual display, some remote sessions and drivers) still gives
// frames at about the display's rate. A present that waits is never slept after.
#pragma once
#include <windows.h>
#include <cstdint>

// The clock the loop paces by; tests put their own in its place.
struct FrameClock {
    int64_t (*now_us)();           // a monotonic clock, in microseconds
    void (*sleep_us)(int64_t us);  // a wait of this long on a high-resolution timer
    double (*refresh_hz)();        // the display's refresh rate now; 0 or 1 when not known
    void (*wait_us)(int64_t us);   // a wait of at most this long that a message for the thread ends
};
extern FrameClock g_frame_clock;

constexpr double kDefaultRefreshHz = 60.0;  // what an unknown display is paced at

// Microseconds to sleep after a frame pass that took frame_us, on a display of refresh_hz
// (0 or 1, as the display mode says "hardware default", or anything else below 2: unknown).
int64_t pacing_sleep_us(int64_t frame_us, double refresh_hz);

// The loop's two ends of a drawn frame: mark where its pass began, and after the present
// sleep out the floor on g_frame_clock.
void begin_frame_pass();
void end_frame_pass();
// At shutdown: the waitable timer.
void release_frame_timer();

// The real loop's clock: QueryPerformanceCounter, and a wait on g_frame_timer, made on first
// use as a high-resolution waitable timer where the system has them.
int64_t qpc_now_us();
void timer_sleep_us(int64_t us);
// The wait between frames of a slow or resting menu: on the same timer and on the thread's
// message queue at once (MsgWaitForMultipleObjectsEx), so input ends it.
void timer_or_message_wait_us(int64_t us);
extern HANDLE g_frame_timer;
extern int64_t g_pass_began;  // g_frame_clock's time at begin_frame_pass
// The refresh rate of the monitor the window is on, from its current display mode.
double display_refresh_hz();
