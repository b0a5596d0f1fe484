// Windows' version and Wine's: GetVersionEx answers what the manifest promises rather than
// what runs, so the version comes from ntdll's RtlGetVersion; Wine's ntdll also exports
// wine_get_version, which real Windows has not.
#include "shell/system.h"
#include "dusk_version.h"
#include <windows.h>
#include <cstring>
#include <cwchar>

// Asks the running system which version it is and how it scales, for the log, the support file and
// the window code. Calls that some systems lack are looked up by name in ntdll or user32, which
// are already loaded, so a missing one yields null and a fallback instead of stopping the program
// from starting. The window code feeds the DPI from here into outer_size to turn client sizes into
// window sizes.
typedef LONG(WINAPI* RtlGetVersionFn)(OSVERSIONINFOW*);
typedef UINT(WINAPI* GetDpiForSystemFn)();
typedef UINT(WINAPI* GetDpiForWindowFn)(HWND);
typedef BOOL(WINAPI* AdjustForDpiFn)(RECT*, DWORD style, BOOL menu, DWORD ex_style, UINT dpi);
typedef DPI_AWARENESS_CONTEXT(WINAPI* ThreadAwarenessFn)();
typedef DPI_AWARENESS(WINAPI* AwarenessOfFn)(DPI_AWARENESS_CONTEXT);
typedef BOOL(WINAPI* SameAwarenessFn)(DPI_AWARENESS_CONTEXT, DPI_AWARENESS_CONTEXT);
typedef const char*(__cdecl* WineGetVersionFn)();

std::wstring system_text()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    auto get_version = ntdll ? (RtlGetVersionFn)(void*)GetProcAddress(ntdll, "RtlGetVersion") : nullptr;
    // A nonzero status means failure; clearing v then makes the text read "Windows 0.0.0" rather
    // than show half-filled numbers.
    if (!get_version || get_version(&v) != 0) v = {};
    wchar_t text[128];
    swprintf(text, 128, L"Windows %lu.%lu.%lu", v.dwMajorVersion, v.dwMinorVersion, v.dwBuildNumber);
    std::wstring out = text;
    auto wine_version = ntdll ? (WineGetVersionFn)(void*)GetProcAddress(ntdll, "wine_get_version") : nullptr;
    if (const char* wine = wine_version ? wine_version() : nullptr) {
        out += L" under Wine ";
        // Stops after 32 characters. The cast through unsigned char keeps a byte above 127 from
        // being sign-extended: 0xE9 becomes 0x00E9, not 0xFFE9.
        for (const char* c = wine; *c && c - wine < 32; c++) out += (wchar_t)(unsigned char)*c;
    }
    return out;
}

std::wstring launcher_version()
{
    const char* v = DUSK_VERSION_TEXT;
    return std::wstring(v, v + strlen(v));
}

static uint32_t screen_dpi()
{
    HDC screen = GetDC(nullptr);
    int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
    // 96 is the unscaled DPI, so callers never get a zero to scale by.
    return dpi > 0 ? (uint32_t)dpi : 96;
}

uint32_t system_dpi()
{
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto get = user32 ? (GetDpiForSystemFn)(void*)GetProcAddress(user32, "GetDpiForSystem") : nullptr;
    return get ? get() : screen_dpi();
}

uint32_t window_dpi(HWND hwnd)
{
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    auto get = user32 ? (GetDpiForWindowFn)(void*)GetProcAddress(user32, "GetDpiForWindow") : nullptr;
    // Zero stands for no window, no such call or a call that failed; all three fall back to the
    // screen's DPI.
    UINT dpi = get && hwnd ? get(hwnd) : 0;
    return dpi ? dpi : screen_dpi();
}

// user32's entry of that name, or null on a Windows 10 older than the call
template <class Fn> static Fn user32_entry(const char* name)
{
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

// The rectangle grows outwards from the client, so left and top usually turn negative: -8 to 1288
// gives a width of 1296 for a client of 1280. With w and h zero the result is the frame alone,
// which frame_of relies on.
SIZE outer_size(int w, int h, DWORD style, UINT dpi)
{
    static const auto adjust_for_dpi = user32_entry<AdjustForDpiFn>("AdjustWindowRectExForDpi");
    RECT r = {0, 0, w, h};
    if (!adjust_for_dpi || !adjust_for_dpi(&r, style, FALSE, 0, dpi)) AdjustWindowRectEx(&r, style, FALSE, 0);
    return {r.right - r.left, r.bottom - r.top};
}

std::wstring dpi_awareness_text()
{
    static const auto thread_awareness = user32_entry<ThreadAwarenessFn>("GetThreadDpiAwarenessContext");
    static const auto awareness_of = user32_entry<AwarenessOfFn>("GetAwarenessFromDpiAwarenessContext");
    static const auto same = user32_entry<SameAwarenessFn>("AreDpiAwarenessContextsEqual");
    if (!thread_awareness || !awareness_of) return L"unknown";
    DPI_AWARENESS_CONTEXT context = thread_awareness();
    // Must come before the switch, where v2 and the older per-monitor mode both give
    // DPI_AWARENESS_PER_MONITOR_AWARE.
    if (same && same(context, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return L"per-monitor v2";
    switch (awareness_of(context)) {
    case DPI_AWARENESS_PER_MONITOR_AWARE:
        return L"per-monitor";
    case DPI_AWARENESS_SYSTEM_AWARE:
        return L"system";
    case DPI_AWARENESS_UNAWARE:
        return L"unaware";
    case DPI_AWARENESS_INVALID:
        break;
    }
    return L"unknown";
}
