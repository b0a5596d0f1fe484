// The readers of what proves a package: the signature asset, the build's key text and the
// package's own version file. Each is outside input (the key only in the maker's hands, the
// rest from the release service), so each is bounded and strict.
#include "update/proof.h"
#include "update/release_answer.h"

// --- the signature ---

// One DER INTEGER at bytes[at]: a positive value of at most 32 bytes in minimal form, copied
// right-aligned into out. at moves past it.
static bool read_integer(const std::string& b, size_t& at, uint8_t* out)
{
    if (at + 2 > b.size() || (uint8_t)b[at] != 0x02) return false;
    size_t len = (uint8_t)b[at + 1];
    size_t first = at + 2;
    if (len == 0 || len > 33 || first + len > b.size()) return false;
    uint8_t lead = (uint8_t)b[first];
    if (lead & 0x80) return false;                                                 // negative
    if (lead == 0 && (len == 1 || !((uint8_t)b[first + 1] & 0x80))) return false;  // zero, or not minimal
    if (lead == 0) {
        first++;
        len--;
    }
    if (len > 32) return false;  // 2^256 or more
    for (size_t i = 0; i < 32; i++) out[i] = 0;
    for (size_t i = 0; i < len; i++) out[32 - len + i] = (uint8_t)b[first + i];
    at = first + len;
    return true;
}

bool read_signature(const std::string& bytes, std::array<uint8_t, 64>& rs)
{
    // two integers of at most 33 bytes make at most 70 bytes inside: the short length form only
    if (bytes.size() < 8 || bytes.size() > kSignatureMaxBytes) return false;
    if ((uint8_t)bytes[0] != 0x30 || (uint8_t)bytes[1] != bytes.size() - 2) return false;
    size_t at = 2;
    std::array<uint8_t, 64> out{};
    if (!read_integer(bytes, at, out.data()) || !read_integer(bytes, at, out.data() + 32)) return false;
    if (at != bytes.size()) return false;
    rs = out;
    return true;
}

// --- the key ---

static int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool read_public_key(const std::string& text, std::array<uint8_t, 64>& xy)
{
    if (text.size() != 128) return false;
    std::array<uint8_t, 64> out{};
    for (size_t i = 0; i < 64; i++) {
        int hi = hex_value(text[2 * i]), lo = hex_value(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = (uint8_t)(hi * 16 + lo);
    }
    xy = out;
    return true;
}

// --- the package's version ---

static const size_t kVersionMaxBytes = 64;

static bool starts_with_release_name(const std::wstring& name)
{
    static const wchar_t kTop[] = L"duskcellforge-";  // as the file system finds it: without case
    if (name.size() < 14) return false;
    for (size_t i = 0; i < 14; i++) {
        wchar_t c = name[i] >= L'A' && name[i] <= L'Z' ? (wchar_t)(name[i] + 32) : name[i];
        if (c != kTop[i]) return false;
    }
    return true;
}

static bool same_ignoring_ascii_case(const std::wstring& a, const wchar_t* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; i++) {
        wchar_t x = a[i] >= L'A' && a[i] <= L'Z' ? (wchar_t)(a[i] + 32) : a[i];
        wchar_t y = b[i] >= L'A' && b[i] <= L'Z' ? (wchar_t)(b[i] + 32) : b[i];
        if (x != y) return false;
    }
    return i == a.size() && !b[i];
}

static bool collect(void* ctx, const unsigned char* data, size_t n)
{
    std::string& out = *static_cast<std::string*>(ctx);
    if (out.size() + n > kVersionMaxBytes) return false;
    out.append((const char*)data, n);
    return true;
}

bool package_version(const ByteSource& src, const std::vector<ZipEntry>& entries, std::wstring& version)
{
    std::wstring top;
    const ZipEntry* file = nullptr;
    for (const ZipEntry& e : entries) {
        std::wstring name, rel;
        bool is_dir = false;
        if (!zip_entry_name(e, name) || !safe_relative_path(name, rel, is_dir)) continue;
        std::wstring first = rel.substr(0, rel.find(L'\\'));
        if (!starts_with_release_name(first)) continue;
        if (!top.empty() && !same_ignoring_ascii_case(top, first.c_str())) return false;  // which would it be?
        top = first;
        if (!is_dir && rel.size() > first.size() &&
            same_ignoring_ascii_case(rel.substr(first.size()), L"\\version.txt")) {
            if (file) return false;
            file = &e;
        }
    }
    if (!file || file->size > kVersionMaxBytes) return false;
    std::string bytes;
    if (!zip_extract(src, *file, collect, &bytes)) return false;
    // as version.txt is read where it is installed: a UTF-8 mark skipped, one byte a unit
    size_t skip = bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    std::wstring v;
    for (size_t i = skip; i < bytes.size(); i++) v += (wchar_t)(unsigned char)bytes[i];
    while (!v.empty() && (v.back() == L' ' || v.back() == L'\r' || v.back() == L'\n')) v.pop_back();
    version = v;
    return true;
}

bool version_fits(const std::wstring& package, const std::wstring& tag, const std::wstring& installed)
{
    if (package.empty()) return false;
    int32_t number = version_number(package);
    return number == version_number(tag) && number > version_number(installed);
}
