// The pacing floor: the arithmetic, the loop's clock (QueryPerformanceCounter and a
// high-resolution waitable timer) and the refresh rate of the window's monitor.
#include "shell/pacing.h"
#include "shell/shell.h"

// Windows 10 1803 and later; older headers lack the name
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

int64_t pacing_sleep_us(int64_t frame_us, double refresh_hz)
{
    double hz = refresh_hz >= 2 ? refresh_hz : kDefaultRefreshHz;
    double interval = 1e6 / hz;
    double took = frame_us > 0 ? (double)frame_us : 0;
    if (took >= interval * 3 / 4) return 0;
    return (int64_t)(interval - took);
}

// --- the clock of the real loop ---

int64_t qpc_now_us()
{
    static LARGE_INTEGER frequency = {};
    if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // whole seconds and the rest apart, so the product cannot overflow
    int64_t f = frequency.QuadPart;
    return now.QuadPart / f * 1000000 + now.QuadPart % f * 1000000 / f;
}

// The timer set to go off us from now; false where there is none.
static bool set_frame_timer(int64_t us)
{
    if (!g_frame_timer) {
        // a plain waitable timer is only as fine as the system tick (about 15.6 ms)
        g_frame_timer =
            CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
        if (!g_frame_timer) g_frame_timer = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }
    LARGE_INTEGER due;
    due.QuadPart = -us * 10;  // relative, in 100 ns units
    return g_frame_timer && SetWaitableTimer(g_frame_timer, &due, 0, nullptr, nullptr, FALSE);
}

void timer_sleep_us(int64_t us)
{
    if (us <= 0) return;
    if (set_frame_timer(us)) {
        WaitForSingleObject(g_frame_timer, INFINITE);
        return;
    }
    Sleep((DWORD)((us + 999) / 1000));
}

void timer_or_message_wait_us(int64_t us)
{
    if (us <= 0) return;
    // MWMO_INPUTAVAILABLE: a message already queued ends the wait too, not only a new one
    if (set_frame_timer(us)) {
        MsgWaitForMultipleObjectsEx(1, &g_frame_timer, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        return;
    }
    MsgWaitForMultipleObjectsEx(0, nullptr, (DWORD)((us + 999) / 1000), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

void release_frame_timer()
{
    if (g_frame_timer) {
        CloseHandle(g_frame_timer);
        g_frame_timer = nullptr;
    }
}

double display_refresh_hz()
{
    // one mode query a second, or when the window moves to another monitor
    static HMONITOR monitor = nullptr;
    static double hz = 0;
    static int64_t read_at = 0;
    HMONITOR now_on = MonitorFromWindow(g_hwnd, MONITOR_DEFAULTTOPRIMARY);
    int64_t now = qpc_now_us();
    if (now_on == monitor && read_at && now - read_at < 1000000) return hz;
    monitor = now_on;
    read_at = now;
    hz = 0;
    MONITORINFOEXW info = {};
    info.cbSize = sizeof info;
    DEVMODEW mode = {};
    mode.dmSize = sizeof mode;
    if (GetMonitorInfoW(now_on, &info) && EnumDisplaySettingsW(info.szDevice, ENUM_CURRENT_SETTINGS, &mode))
        hz = mode.dmDisplayFrequency;
    return hz;
}

void begin_frame_pass() { g_pass_began = g_frame_clock.now_us(); }

void end_frame_pass()
{
    int64_t took = g_frame_clock.now_us() - g_pass_began;
    int64_t rest = pacing_sleep_us(took, g_frame_clock.refresh_hz());
    if (rest > 0) g_frame_clock.sleep_us(rest);
}
