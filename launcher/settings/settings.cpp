// The settings table and its reading and writing through the profile functions.
// Nothing is cached: the game may change config.ini at any time.
#include "settings/settings.h"
#include "shell/shell.h"
#include <cwchar>

using Choices = std::vector<std::pair<std::wstring, std::wstring>>;

static Choices volume_choices()
{
    Choices c;
    for (int v = 100; v >= 0; v -= 10) c.push_back({std::to_wstring(v), std::to_wstring(v) + L"%"});
    return c;
}

void build_settings()
{
    g_settings = {
        // section       key            label                  icon      desc
        {L"Display",   L"Mode",       L"Screen",              L'\xE7F4', L"F11 or Alt+Enter also switches it in the game.",
         {{L"windowed", L"Windowed"}, {L"fullscreen", L"Fullscreen"}},
         L"windowed", false},
        {L"Display",   L"Aspect",     L"Fullscreen picture",  L'\xE740', L"For screens that aren't 16:9, like ultrawide or 16:10.",
         {{L"keep", L"Keep the game's shape"}, {L"stretch", L"Stretch to fill the screen"}},
         L"keep", false},
        {L"Display",   L"WindowSize", L"Window size",         L'\xE7C4', L"The size of the game's window when it isn't fullscreen.",
         {{L"1280x720", L"1280 x 720"}, {L"1600x900", L"1600 x 900"}, {L"1920x1080", L"1920 x 1080"}, {L"2560x1440", L"2560 x 1440"}},
         L"1280x720", false},
        {L"Audio",     L"Volume",     L"Volume",              L'\xE767', L"The game's volume (Windows' mixer shows the same).",
         volume_choices(),
         L"100", false},
        {L"Display",   L"Resolution", L"Resolution",          L'\xE7F4', L"The picture the game is drawn at: 1920 x 1080 is the game's own, 1280 x 720 is lighter. Applies the next time the game starts.",
         {{L"1920x1080", L"1920 x 1080 (Full HD)"}, {L"1280x720", L"1280 x 720"}},
         L"1920x1080", true},
        {L"Display",   L"VSync",      L"VSync",               L'\xE9F5', L"Off can raise the frame rate, with tearing. Applies the next time the game starts.",
         {{L"1", L"On"}, {L"0", L"Off"}},
         L"1", true},
        {L"Interface", L"ShowFps",    L"Show FPS",            L'\xEC4A', L"The frame rate, in the window's title.",
         {{L"0", L"Off"}, {L"1", L"On"}},
         L"0", false},
        {L"Interface", L"EscQuits",   L"Esc closes the game", L'\xE711', L"Off keeps a stray Esc from closing the game.",
         {{L"0", L"No"}, {L"1", L"Yes"}},
         L"0", false},
    };
}

std::wstring config_path() { return g_root + L"\\config.ini"; }

int choice_index_of(const Setting& s, const std::wstring& stored)
{
    for (size_t i = 0; i < s.choices.size(); i++)
        if (_wcsicmp(stored.c_str(), s.choices[i].first.c_str()) == 0) return (int)i;
    for (size_t i = 0; i < s.choices.size(); i++)
        if (s.choices[i].first == s.def) return (int)i;
    return 0;
}

int setting_index(const Setting& s)
{
    wchar_t buf[128] = {};
    GetPrivateProfileStringW(s.section, s.key, s.def, buf, 128, config_path().c_str());
    return choice_index_of(s, buf);
}

void cfg_set(const Setting& s, const std::wstring& value)
{
    WritePrivateProfileStringW(s.section, s.key, value.c_str(), config_path().c_str());
}

std::wstring read_package_path()
{
    wchar_t buf[2048] = {};
    GetPrivateProfileStringW(L"Paths", L"Package", L"", buf, 2048, g_ini.c_str());
    return buf;
}

void write_package_path(const std::wstring& path)
{
    WritePrivateProfileStringW(L"Paths", L"Package", path.c_str(), g_ini.c_str());
}
