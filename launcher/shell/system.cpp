// Windows' version and Wine's: GetVersionEx answers what the manifest promises rather than
// what runs, so the version comes from ntdll's RtlGetVersion; Wine's ntdll also exports
// wine_get_version, which real Windows has not.
#include "shell/system.h"
#include "dusk_version.h"
#include <windows.h>
#include <cstring>
#include <cwchar>

typedef LONG(WINAPI* RtlGetVersionFn)(OSVERSIONINFOW*);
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
