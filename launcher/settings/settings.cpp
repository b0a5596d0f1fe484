// The settings table; config.ini read and changed key by key through the launcher's own INI
// editor, launcher.ini through the profile functions. Nothing is cached: the game may change
// config.ini at any time. A write that fails is logged with its error and said to the caller.
#include "settings/settings.h"
#include "settings/ini_file.h"
#include "shell/log.h"
#include "shell/shell.h"
#include "texts/texts.h"
#include <cwchar>

using Choices = std::vector<std::pair<std::wstring, std::wstring>>;

static Choices volume_choices()
{
    Choices c;
    // three digits at most: no language groups them
    for (int v = 100; v >= 0; v -= 10)
        c.push_back({std::to_wstring(v), tr(Text::percent, {{L"n", std::to_wstring(v)}})});
    return c;
}

static Choices language_choices()
{
    Choices c = {{L"", tr(Text::same_as_windows)}};
    // each language by its own name, whatever language the launcher speaks now
    for (size_t i = 0; i < kLanguageCount; i++)
        c.push_back({kLanguages[i]->code, text_in(*kLanguages[i], Text::language_name)});
    return c;
}

static const wchar_t* t(Text entry) { return tr(entry).c_str(); }

void build_settings()
{
    // clang-format off
    g_settings = {
        // section       key            label                        icon       desc
        {L"Display",   L"Mode",       t(Text::screen_setting),      L'\xE7F4', t(Text::screen_desc),
         {{L"windowed", tr(Text::windowed_choice)}, {L"fullscreen", tr(Text::fullscreen_choice)}},
         L"windowed", false},
        {L"Display",   L"Aspect",     t(Text::aspect_setting),      L'\xE740', t(Text::aspect_desc),
         {{L"keep", tr(Text::keep_shape_choice)}, {L"stretch", tr(Text::stretch_choice)}},
         L"keep", false},
        {L"Display",   L"WindowSize", t(Text::window_size_setting), L'\xE7C4', t(Text::window_size_desc),
         {{L"1280x720", L"1280 x 720"}, {L"1600x900", L"1600 x 900"}, {L"1920x1080", L"1920 x 1080"}, {L"2560x1440", L"2560 x 1440"}},
         L"1280x720", false},
        {L"Audio",     L"Volume",     t(Text::volume_setting),      L'\xE767', t(Text::volume_desc),
         volume_choices(),
         L"100", false},
        {L"Display",   L"Resolution", t(Text::resolution_setting),  L'\xE7F4', t(Text::resolution_desc),
         {{L"1920x1080", tr(Text::full_hd_choice)}, {L"1280x720", L"1280 x 720"}},
         L"1920x1080", true},
        {L"Display",   L"VSync",      t(Text::vsync_setting),       L'\xE9F5', t(Text::vsync_desc),
         {{L"1", tr(Text::on_choice)}, {L"0", tr(Text::off_choice)}},
         L"1", true},
        {L"Interface", L"ShowFps",    t(Text::show_fps_setting),    L'\xEC4A', t(Text::show_fps_desc),
         {{L"0", tr(Text::off_choice)}, {L"1", tr(Text::on_choice)}},
         L"0", false},
        {L"Interface", L"EscQuits",   t(Text::esc_quits_setting),   L'\xE711', t(Text::esc_quits_desc),
         {{L"0", tr(Text::no_choice)}, {L"1", tr(Text::yes_choice)}},
         L"0", false},
    };
    g_language_setting =
        {kLanguageSection, kLanguageKey, t(Text::language_item),       L'\xE774', t(Text::language_desc),
         language_choices(),
         L"", false, true};
    // clang-format on
}

std::wstring config_path() { return release_path(kConfigIni); }

int choice_index_of(const Setting& s, const std::wstring& stored)
{
    for (size_t i = 0; i < s.choices.size(); i++)
        if (_wcsicmp(stored.c_str(), s.choices[i].first.c_str()) == 0) return (int)i;
    for (size_t i = 0; i < s.choices.size(); i++)
        if (s.choices[i].first == s.def) return (int)i;
    return 0;
}

// A file whole; false when it cannot be read or is larger than kMaxIniBytes (too_large then).
// A missing file reads as no bytes.
static bool read_whole(const std::wstring& path, std::string& bytes, bool* too_large = nullptr)
{
    bytes.clear();
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
    }
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(f, &size) && size.QuadPart <= kMaxIniBytes;
    if (!ok && too_large) *too_large = size.QuadPart > kMaxIniBytes;
    if (ok) {
        bytes.resize((size_t)size.QuadPart);
        DWORD got = 0;
        ok = bytes.empty() || (ReadFile(f, bytes.data(), (DWORD)bytes.size(), &got, nullptr) && got == bytes.size());
    }
    CloseHandle(f);
    return ok;
}

static bool write_to(HANDLE f, const std::string& bytes)
{
    DWORD wrote = 0;
    bool ok = WriteFile(f, bytes.data(), (DWORD)bytes.size(), &wrote, nullptr) && wrote == bytes.size();
    ok = ok && SetEndOfFile(f) && FlushFileBuffers(f);
    CloseHandle(f);
    return ok;
}

// The log line of a write that failed; the Windows error code where a call failed.
static Saved not_saved(const std::wstring& path, const wchar_t* step, Saved why = Saved::no, bool call_failed = true)
{
    std::wstring text = base_name(path) + L" not saved: " + step + L" " + path;
    if (call_failed) log_error(text, GetLastError());
    else log_line(text);
    return why;
}

static Saved write_in_place(const std::wstring& path, const std::string& bytes)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return not_saved(path, L"opening");
    return write_to(f, bytes) ? Saved::yes : not_saved(path, L"writing");
}

// Where a change of path is written: the final target of a symbolic link (a rename over the
// link would put a plain file in its place, and the target would keep the old value), and in
// place when the file has more than one hard link (a rename would part it from its other
// names). Otherwise the new bytes go in by a rename, so a failed write leaves the old file
// whole and the game never reads half a file; while the game holds the file open in a way
// that forbids the rename, it is written in place, as the profile functions do.
static Saved replace_whole(const std::wstring& path, const std::string& bytes)
{
    std::wstring target = path;
    bool linked = false;
    HANDLE probe = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info = {};
        linked = GetFileInformationByHandle(probe, &info) && info.nNumberOfLinks > 1;
        wchar_t final_path[2048];
        DWORD n = GetFinalPathNameByHandleW(probe, final_path, 2048, VOLUME_NAME_DOS);
        if (n > 0 && n < 2048) target = final_path;
        CloseHandle(probe);
    }
    // a rename may replace a read-only file where a write may not; the file's flag wins
    DWORD attrs = GetFileAttributesW(target.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY))
        return not_saved(target, L"read-only:", Saved::read_only, false);
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY))
        return not_saved(target, L"a folder:", Saved::no, false);
    if (linked) return write_in_place(target, bytes);
    std::wstring staged = target + L".new";
    HANDLE f = CreateFileW(staged.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return not_saved(staged, L"making");
    bool staged_ok = write_to(f, bytes);
    if (staged_ok && MoveFileExW(staged.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Saved::yes;
    DWORD why = GetLastError();
    bool in_use = staged_ok && (why == ERROR_SHARING_VIOLATION || why == ERROR_ACCESS_DENIED);
    Saved failed = not_saved(staged, staged_ok ? L"renaming over the old file" : L"writing");
    DeleteFileW(staged.c_str());
    return in_use ? write_in_place(target, bytes) : failed;
}

int setting_index(const Setting& s)
{
    if (s.in_launcher_ini) {
        wchar_t buf[128] = {};
        GetPrivateProfileStringW(s.section, s.key, s.def, buf, 128, g_ini.c_str());
        return choice_index_of(s, buf);
    }
    std::string bytes;
    std::wstring value = s.def;
    if (read_whole(config_path(), bytes)) ini_get(bytes, s.section, s.key, value);
    return choice_index_of(s, value);
}

// One key of launcher.ini through the profile functions (an empty value removes it); yes only
// when it reads back as written.
static Saved write_launcher_ini(const wchar_t* section, const wchar_t* key, const std::wstring& value)
{
    // Windows' profile functions refuse a read-only file where Wine run as root writes it anyway
    DWORD attrs = GetFileAttributesW(g_ini.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY))
        return not_saved(g_ini, L"read-only:", Saved::read_only, false);
    if (make_ini_unicode(g_ini) == Saved::read_only) return Saved::read_only;
    bool wrote =
        WritePrivateProfileStringW(section, key, value.empty() ? nullptr : value.c_str(), g_ini.c_str()) != FALSE;
    wchar_t back[2048] = {};
    if (wrote) GetPrivateProfileStringW(section, key, L"", back, 2048, g_ini.c_str());
    if (wrote && value == back) return Saved::yes;
    Saved failed = not_saved(g_ini, wrote ? L"reading back" : L"writing");
    // the profile functions may keep what they could not write: from now on they read the file
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, g_ini.c_str());
    return failed;
}

Saved cfg_set(const Setting& s, const std::wstring& value)
{
    if (s.in_launcher_ini) return write_launcher_ini(s.section, s.key, value);
    std::string bytes;
    bool too_large = false;
    if (!read_whole(config_path(), bytes, &too_large)) {
        if (too_large) return not_saved(config_path(), L"larger than 1 MB:", Saved::too_large, false);
        return not_saved(config_path(), L"reading");
    }
    IniEdit edit;
    if (!ini_edit(bytes, s.section, s.key, value, edit))
        return not_saved(config_path(), L"no INI text for its value:", Saved::no, false);
    return replace_whole(config_path(), ini_apply(bytes, edit));
}

std::wstring read_package_path()
{
    wchar_t buf[2048] = {};
    GetPrivateProfileStringW(L"Paths", L"Package", L"", buf, 2048, g_ini.c_str());
    return buf;
}

// The profile functions create a missing file in the ANSI code page, which turns every
// character outside it into "?"; a file that starts with the UTF-16LE mark they read and
// write in UTF-16LE. So launcher.ini gets the mark before its first write, and a file
// without one (from an older launcher, read in the ANSI code page) is rewritten once in
// UTF-16LE with the same text.
Saved make_ini_unicode(const std::wstring& ini)
{
    std::string bytes;
    if (!read_whole(ini, bytes)) return not_saved(ini, L"reading");
    IniEncoding enc = ini_encoding(bytes);
    if (enc == IniEncoding::utf16le || enc == IniEncoding::utf16be) return Saved::yes;
    size_t mark = enc == IniEncoding::utf8_bom ? 3 : 0;
    UINT page = enc == IniEncoding::utf8_bom ? CP_UTF8 : CP_ACP;
    int n = (int)(bytes.size() - mark);
    std::wstring wide(n > 0 ? (size_t)MultiByteToWideChar(page, 0, bytes.data() + mark, n, nullptr, 0) : 0, L'\0');
    if (!wide.empty()) MultiByteToWideChar(page, 0, bytes.data() + mark, n, wide.data(), (int)wide.size());
    std::string out = "\xFF\xFE";
    for (wchar_t c : wide) out += {(char)(c & 0xFF), (char)((c >> 8) & 0xFF)};
    return replace_whole(ini, out);
}

std::wstring read_language_code()
{
    wchar_t buf[64] = {};
    GetPrivateProfileStringW(kLanguageSection, kLanguageKey, L"", buf, 64, g_ini.c_str());
    return buf;
}

Saved write_package_path(const std::wstring& path) { return write_launcher_ini(L"Paths", L"Package", path); }
