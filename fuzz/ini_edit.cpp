// config.ini as the launcher's INI editor reads and changes it: any bytes, any encoding. A
// change must read back, must replace only the old value or only insert, must leave every
// other key as it read before, and must change nothing when made a second time. What is read
// must not hang on the kind of line end (a CR alone ends a line too) or on blanks inside a
// section's brackets: the same file with every line end a CR alone, or with every section's
// name padded inside its brackets, reads the same.
#include "settings/ini_file.h"
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include <cwctype>

struct Name {
    const wchar_t* section;
    const wchar_t* key;
};
// the settings' own names, other capitals, a key shared by two sections, and odd names
// clang-format off
static const Name kNames[] = {
    {L"Display", L"Mode"}, {L"DISPLAY", L"mode"}, {L"Display", L"VSync"}, {L"Audio", L"Volume"},
    {L"Audio", L"Mode"},   {L"Interface", L"ShowFps"}, {L"S", L"K"}, {L"spaced section", L"a b"},
    {L"\u0414\u0438\u0441\u043f\u043b\u0435\u0439", L"\u30e2\u30fc\u30c9"},
};
// clang-format on
static const wchar_t* const kValues[] = {
    L"fullscreen", L"1", L"", L"1280x720", L"a=b;c", L"]x[", L"\"quoted", L"caf\u00e9", L"\U0001F600 mid",
};

template <class T, size_t N> static constexpr size_t count_of(const T (&)[N]) { return N; }

// the lines of a file of 8-bit text, each with its line end (LF, CR LF, or a CR alone)
static std::vector<std::string> lines_with_ends(const std::string& b)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < b.size(); i++) {
        if (b[i] != '\n' && b[i] != '\r') continue;
        if (b[i] == '\r' && i + 1 < b.size() && b[i + 1] == '\n') i++;
        lines.push_back(b.substr(start, i + 1 - start));
        start = i + 1;
    }
    if (start < b.size()) lines.push_back(b.substr(start));
    return lines;
}

static std::string with_cr_line_ends(const std::string& b)
{
    std::string out;
    for (std::string line : lines_with_ends(b)) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        out += line + "\r";
    }
    return out;
}

static std::string with_padded_sections(const std::string& b)
{
    std::string out;
    for (std::string line : lines_with_ends(b)) {
        size_t open = line.find_first_not_of(" \t\v\f");
        size_t close = open == std::string::npos || line[open] != '[' ? std::string::npos : line.find(']', open);
        if (close != std::string::npos)
            line =
                line.substr(0, open + 1) + " \t" + line.substr(open + 1, close - open - 1) + "\t " + line.substr(close);
        out += line;
    }
    return out;
}

static void reads_the_same(const std::string& a, const std::string& b)
{
    for (const Name& n : kNames) {
        std::wstring va, vb;
        bool in_a = ini_get(a, n.section, n.key, va), in_b = ini_get(b, n.section, n.key, vb);
        if (in_a != in_b || va != vb) abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    const Name& name = kNames[data[0] % count_of(kNames)];
    const wchar_t* value = kValues[data[1] % count_of(kValues)];
    const std::string before((const char*)data + 2, size - 2);

    std::wstring old;
    bool had = ini_get(before, name.section, name.key, old);
    if (had && old.size() > 127) abort();

    IniEdit edit;
    if (!ini_edit(before, name.section, name.key, value, edit)) abort();
    if (edit.at > before.size() || edit.removed > before.size() - edit.at) abort();
    if (!had && edit.removed != 0) abort();  // a missing key is only ever added
    const std::string after = ini_apply(before, edit);
    if (ini_encoding(after) != ini_encoding(before) && !before.empty()) abort();

    std::wstring back;
    if (!ini_get(after, name.section, name.key, back) || back != value) abort();

    // every other key reads as it did
    for (const Name& other : kNames) {
        std::wstring s = other.section, k = other.key, a, b;
        bool same = s.size() == std::wstring(name.section).size() && k.size() == std::wstring(name.key).size();
        for (size_t i = 0; same && i < s.size(); i++) same = towlower(s[i]) == towlower(name.section[i]);
        for (size_t i = 0; same && i < k.size(); i++) same = towlower(k[i]) == towlower(name.key[i]);
        if (same) continue;
        bool in_before = ini_get(before, other.section, other.key, a);
        bool in_after = ini_get(after, other.section, other.key, b);
        if (in_before != in_after || a != b) abort();
    }

    IniEdit again;
    if (!ini_edit(after, name.section, name.key, value, again) || ini_apply(after, again) != after) abort();

    // the two reading rules, on the files of 8-bit text
    IniEncoding enc = ini_encoding(before);
    if (enc == IniEncoding::plain || enc == IniEncoding::utf8_bom) {
        reads_the_same(before, with_cr_line_ends(before));
        reads_the_same(before, with_padded_sections(before));
    }
    return 0;
}
