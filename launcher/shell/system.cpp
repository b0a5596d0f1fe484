// Windows' version and Wine's: GetVersionEx answers what the manifest promises rather than
// what runs, so the version comes from ntdll's RtlGetVersion; Wine's ntdll also exports
// wine_get_version, which real Windows has not.
#include "shell/system.h"
#include "dusk_version.h"
#include <windows.h>
#include <cstring>
#include <cwchar>

typedef LONG(WINAPI* RtlGetVersionFn)(OSVERSIONINFOW*);
typedef UINT(WINAPI* GetDpiForSystemFn)();
typedef UINT(WINAPI* GetDpiForWindowFn)(HWND);
typedef const char*(__cdecl* WineGetVersionFn)();

std::wstring system_text()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    auto get_version = ntdll ? (RtlGetVersionFn)(void*)GetProcAddress(ntdll, "RtlGetVersion") : nullptr;
    if (!get_version || get_version(&v) != 0) v = {};
    wchar_t text[128];
    swprintf(text, 128, L"Windows %lu.%lu.%lu", v.dwMajorVersion, v.dwMinorVersion, v.dwBuildNumber);
    std::wstring out = text;
    auto wine_version = ntdll ? (WineGetVersionFn)(void*)GetProcAddress(ntdll, "wine_get_version") : nullptr;
    if (const char* wine = wine_version ? wine_version() : nullptr) {
        out += L" under Wine ";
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
    UINT dpi = get && hwnd ? get(hwnd) : 0;
    return dpi ? dpi : screen_dpi();
}
