// The game's settings as the launcher offers them, and the two INI files: config.ini
// (shared with the game) and launcher.ini (the launcher's own: the package path and the
// language). Names, explanations and choices are the texts of the language in use.
#pragma once
#include <string>
#include <utility>
#include <vector>

struct Setting {
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* label;
    wchar_t icon;
    const wchar_t* desc;
    std::vector<std::pair<std::wstring, std::wstring>> choices;  // stored value, shown text
    const wchar_t* def;                                          // stored value that counts by default
    bool restart;                                                // the game reads it only at its start
    bool in_launcher_ini = false;  // the launcher's own setting, never written to config.ini
};

extern std::vector<Setting> g_settings;
// The launcher's language, [Interface] Language of launcher.ini: "" for Windows' own, or a
// language's code. Chosen with the Language item in System.
extern Setting g_language_setting;
constexpr const wchar_t* kLanguageSection = L"Interface";
constexpr const wchar_t* kLanguageKey = L"Language";

// Builds both, in the language in use; again after the language changes.
void build_settings();
// The index in s.choices of the value that counts now; reads config.ini every call.
int setting_index(const Setting& s);
// The same rule over a value already read: case-insensitive match, then def, then 0.
int choice_index_of(const Setting& s, const std::wstring& stored);
// Whether a value reached its file, and if not, why: what the player is told.
enum class Saved {
    yes,
    no,         // the file or its folder could not be written (a folder the player may not write to)
    read_only,  // the file is marked read-only, which the launcher respects
    too_large,  // config.ini is larger than anything the game writes (kMaxIniBytes): left alone
};
// config.ini larger than this is no settings file: the defaults count and it is never written.
constexpr long long kMaxIniBytes = 1ll << 20;

// Stores value for the setting (an empty value of the language removes its key). A config.ini
// that is a symbolic link is changed at its final target; one with a second hard link is
// written in place, so every name keeps the change.
Saved cfg_set(const Setting& s, const std::wstring& value);

std::wstring config_path();
// [Paths] Package of launcher.ini; empty when none has been chosen.
std::wstring read_package_path();
// Stores it in launcher.ini, which is made UTF-16LE first so that every character keeps; yes
// only when it reads back as written.
Saved write_package_path(const std::wstring& path);
// [Interface] Language of launcher.ini, as stored; empty when none has been chosen.
std::wstring read_language_code();
// Gives launcher.ini the UTF-16LE mark: a missing file is made with it, one without it is
// rewritten once in UTF-16LE with the same text (read as the profile functions read it).
Saved make_ini_unicode(const std::wstring& ini);
