// The launcher's own reading and writing of config.ini's keys. The file is walked as code
// units (bytes, or 16-bit units of a UTF-16 file): every character that gives an INI file its
// shape is ASCII, so UTF-8 needs decoding only in the value that is read.
#include "settings/ini_file.h"
#include <cstdint>
#include <vector>

// --- the file as code units ---

struct Units {
    const std::string& bytes;
    size_t start;  // bytes of the mark
    size_t size;   // 1, or 2 for UTF-16
    bool big_endian;
    size_t count;  // whole units after the mark; a stray last byte of a UTF-16 file is left out

    uint32_t at(size_t i) const
    {
        size_t b = start + i * size;
        if (size == 1) return (unsigned char)bytes[b];
        unsigned lo = (unsigned char)bytes[b], hi = (unsigned char)bytes[b + 1];
        return big_endian ? (lo << 8 | hi) : (hi << 8 | lo);
    }
    size_t byte_of(size_t i) const { return start + i * size; }
};

IniEncoding ini_encoding(const std::string& b)
{
    if (b.size() >= 3 && b.compare(0, 3, "\xEF\xBB\xBF") == 0) return IniEncoding::utf8_bom;
    if (b.size() >= 2 && b.compare(0, 2, "\xFF\xFE") == 0) return IniEncoding::utf16le;
    if (b.size() >= 2 && b.compare(0, 2, "\xFE\xFF") == 0) return IniEncoding::utf16be;
    return IniEncoding::plain;
}

static Units units_of(const std::string& bytes)
{
    switch (ini_encoding(bytes)) {
    case IniEncoding::plain:
        return {bytes, 0, 1, false, bytes.size()};
    case IniEncoding::utf8_bom:
        return {bytes, 3, 1, false, bytes.size() - 3};
    case IniEncoding::utf16le:
        return {bytes, 2, 2, false, (bytes.size() - 2) / 2};
    case IniEncoding::utf16be:
        return {bytes, 2, 2, true, (bytes.size() - 2) / 2};
    }
    return {bytes, 0, 1, false, bytes.size()};
}

// the blanks the profile functions trim around names and values
static bool blank(uint32_t u) { return u == ' ' || u == '\t' || u == '\r' || u == '\v' || u == '\f'; }

static uint32_t ascii_lower(uint32_t u) { return u >= 'A' && u <= 'Z' ? u + 32 : u; }

// [from, to) of the file equals name, given in the file's own units; ASCII letters without case
static bool same_name(const Units& u, size_t from, size_t to, const std::vector<uint32_t>& name)
{
    if (to - from != name.size()) return false;
    for (size_t i = 0; i < name.size(); i++)
        if (ascii_lower(u.at(from + i)) != ascii_lower(name[i])) return false;
    return true;
}

// --- wide text in and out ---

// one code point as wchar_t units: a surrogate pair where wchar_t is 16 bits
static void put_code_point(std::wstring& out, uint32_t cp)
{
    if (sizeof(wchar_t) == 2 && cp > 0xFFFF) {
        cp -= 0x10000;
        out += (wchar_t)(0xD800 + (cp >> 10));
        out += (wchar_t)(0xDC00 + (cp & 0x3FF));
    } else {
        out += (wchar_t)cp;
    }
}

// code points of a wide string, surrogate pairs joined
template <class F> static void each_code_point(const std::wstring& text, F f)
{
    for (size_t i = 0; i < text.size(); i++) {
        uint32_t c = (uint32_t)text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && (uint32_t)text[i + 1] >= 0xDC00 &&
            (uint32_t)text[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + ((uint32_t)text[++i] - 0xDC00);
        f(c);
    }
}

// UTF-8 bytes as wide text; a byte that starts no valid sequence becomes U+FFFD
static std::wstring decode_utf8(const std::string& b)
{
    std::wstring out;
    for (size_t i = 0; i < b.size();) {
        unsigned c = (unsigned char)b[i];
        size_t n = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
        uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        bool ok = n > 0 && i + n <= b.size();
        for (size_t k = 1; ok && k < n; k++) {
            unsigned t = (unsigned char)b[i + k];
            ok = (t & 0xC0) == 0x80;
            cp = cp << 6 | (t & 0x3F);
        }
        ok = ok && !(n == 3 && cp < 0x800) && !(n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) &&
             !(cp >= 0xD800 && cp < 0xE000);
        if (!ok) {
            out += (wchar_t)0xFFFD;
            i++;
            continue;
        }
        put_code_point(out, cp);
        i += n;
    }
    return out;
}

static std::string encode(const std::wstring& text, IniEncoding enc)
{
    std::string out;
    auto unit16 = [&](uint32_t u) {
        char hi = (char)(u >> 8), lo = (char)(u & 0xFF);
        if (enc == IniEncoding::utf16be) out += {hi, lo};
        else out += {lo, hi};
    };
    each_code_point(text, [&](uint32_t c) {
        if (enc == IniEncoding::utf16le || enc == IniEncoding::utf16be) {
            if (c > 0xFFFF) {
                unit16(0xD800 + ((c - 0x10000) >> 10));
                unit16(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                unit16(c);
            }
        } else if (c < 0x80) {
            out += (char)c;
        } else if (c < 0x800) {
            out += {(char)(0xC0 | c >> 6), (char)(0x80 | (c & 0x3F))};
        } else if (c < 0x10000) {
            out += {(char)(0xE0 | c >> 12), (char)(0x80 | (c >> 6 & 0x3F)), (char)(0x80 | (c & 0x3F))};
        } else {
            out += {(char)(0xF0 | c >> 18), (char)(0x80 | (c >> 12 & 0x3F)), (char)(0x80 | (c >> 6 & 0x3F)),
                    (char)(0x80 | (c & 0x3F))};
        }
    });
    return out;
}

// --- finding a key ---

struct Found {
    bool section = false;
    bool key = false;
    size_t value_from = 0, value_to = 0;  // units of the value, blanks trimmed
    size_t section_end = 0;               // unit after the last line of the section that is not blank
    bool section_end_has_line_end = true;
    const wchar_t* eol = L"\r\n";  // the file's line ends, by its first one
};

// A line ends at LF, at CR LF, or at a CR alone, as the profile functions read it. From the
// first unit of a line: where its text ends, and where the next line starts.
static void line_from(const Units& u, size_t line, size_t& end, size_t& next, const wchar_t*& eol)
{
    end = line;
    while (end < u.count && u.at(end) != '\n' && u.at(end) != '\r') end++;
    if (end == u.count) {
        next = end;
        eol = nullptr;
    } else if (u.at(end) == '\r' && end + 1 < u.count && u.at(end + 1) == '\n') {
        next = end + 2;
        eol = L"\r\n";
    } else {
        next = end + 1;
        eol = u.at(end) == '\r' ? L"\r" : L"\n";
    }
}

// a name as the file's units: UTF-8 bytes, or UTF-16 units
static std::vector<uint32_t> units_of_name(const std::wstring& name, const Units& u)
{
    std::string bytes = encode(name, u.size == 2 ? IniEncoding::utf16le : IniEncoding::plain);
    std::vector<uint32_t> out;
    for (size_t i = 0; i + u.size <= bytes.size(); i += u.size)
        out.push_back(u.size == 1 ? (unsigned char)bytes[i]
                                  : ((unsigned char)bytes[i] | (unsigned)(unsigned char)bytes[i + 1] << 8));
    return out;
}

static Found find_key(const Units& u, const std::wstring& section_name, const std::wstring& key_name)
{
    const std::vector<uint32_t> section = units_of_name(section_name, u), key = units_of_name(key_name, u);
    Found f;
    bool first_line_end = true;
    bool inside = false;
    for (size_t line = 0; line < u.count;) {
        size_t end, next;
        const wchar_t* eol;
        line_from(u, line, end, next, eol);
        bool has_line_end = eol != nullptr;
        if (has_line_end && first_line_end) {
            f.eol = eol;
            first_line_end = false;
        }

        size_t a = line, b = end;
        while (a < b && blank(u.at(a))) a++;
        while (b > a && blank(u.at(b - 1))) b--;
        size_t close = a;
        if (a < b && u.at(a) == '[')
            while (close < b && u.at(close) != ']') close++;
        bool header = a < b && u.at(a) == '[' && close < b;

        if (header) {
            if (inside) return f;  // the first section of that name has ended
            // "[ Display ]" is the section Display
            size_t name = a + 1, name_end = close;
            while (name < name_end && blank(u.at(name))) name++;
            while (name_end > name && blank(u.at(name_end - 1))) name_end--;
            if (same_name(u, name, name_end, section)) {
                inside = f.section = true;
                f.section_end = next;
                f.section_end_has_line_end = has_line_end;
            }
        } else if (inside && a < b) {
            f.section_end = next;
            f.section_end_has_line_end = has_line_end;
            size_t eq = a;
            while (eq < b && u.at(eq) != '=') eq++;
            size_t key_end = eq;
            while (key_end > a && blank(u.at(key_end - 1))) key_end--;
            if (u.at(a) != ';' && eq < b && same_name(u, a, key_end, key)) {
                size_t v = eq + 1;
                while (v < b && blank(u.at(v))) v++;
                f.key = true;
                f.value_from = v;
                f.value_to = b;
                return f;
            }
        }
        line = next;
    }
    return f;
}

bool ini_get(const std::string& bytes, const std::wstring& section, const std::wstring& key, std::wstring& value)
{
    Units u = units_of(bytes);
    Found f = find_key(u, section, key);
    if (!f.key) return false;
    size_t a = f.value_from, b = f.value_to;
    if (b - a >= 2 && u.at(a) == u.at(b - 1) && (u.at(a) == '"' || u.at(a) == '\'')) a++, b--;
    value.clear();
    if (u.size == 2) {
        for (size_t i = a; i < b; i++) {
            uint32_t c = u.at(i), next = i + 1 < b ? u.at(i + 1) : 0;
            if (c >= 0xD800 && c < 0xDC00 && next >= 0xDC00 && next < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
                i++;
            }
            put_code_point(value, c);
        }
    } else {
        value = decode_utf8(bytes.substr(u.byte_of(a), b - a));
    }
    if (value.size() > 127) value.resize(127);
    return true;
}

// --- changing a key ---

static bool has_any(const std::wstring& text, const wchar_t* chars)
{
    return text.find_first_of(chars) != std::wstring::npos;
}

bool ini_edit(const std::string& bytes, const std::wstring& section, const std::wstring& key, const std::wstring& value,
              IniEdit& edit)
{
    if (section.empty() || key.empty() || has_any(section, L"\r\n]") || has_any(key, L"\r\n=") ||
        has_any(value, L"\r\n"))
        return false;
    // what reading would trim or take for a comment could never be read back
    if (!value.empty() && (blank((uint32_t)value.front()) || blank((uint32_t)value.back()))) return false;
    if (blank((uint32_t)key.front()) || blank((uint32_t)key.back()) || key.front() == L';') return false;
    if (blank((uint32_t)section.front()) || blank((uint32_t)section.back())) return false;

    Units u = units_of(bytes);
    IniEncoding enc = ini_encoding(bytes);
    Found f = find_key(u, section, key);
    std::wstring eol = f.eol;
    edit = IniEdit{};
    if (f.key) {
        edit.at = u.byte_of(f.value_from);
        edit.removed = (f.value_to - f.value_from) * u.size;
        edit.inserted = encode(value, enc);
        return true;
    }
    std::wstring line = key + L"=" + value + eol;
    if (f.section) {
        edit.at = u.byte_of(f.section_end);
        edit.inserted = encode((f.section_end_has_line_end ? L"" : eol) + line, enc);
        return true;
    }
    bool ends_in_line_end = u.count == 0 || u.at(u.count - 1) == '\n' || u.at(u.count - 1) == '\r';
    edit.at = u.byte_of(u.count);
    edit.inserted = encode((ends_in_line_end ? L"" : eol) + L"[" + section + L"]" + eol + line, enc);
    return true;
}

std::string ini_apply(const std::string& bytes, const IniEdit& edit)
{
    return bytes.substr(0, edit.at) + edit.inserted + bytes.substr(edit.at + edit.removed);
}
