// Release packages: the zip reader from the central directory to the inflated entries and
// the entry path checks, and the package's own version read through them, first over memory
// with its invariants, then unpack_zip itself writing a real folder, which must stay inside
// that folder.
#include "update/apply.h"
#include "update/proof.h"
#include "update/zip.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

struct Memory {
    const uint8_t* data;
};

static bool read_memory(void* ctx, uint64_t offset, void* buf, size_t n)
{
    memcpy(buf, ((Memory*)ctx)->data + offset, n);
    return true;
}

struct Count {
    uint64_t bytes = 0;
};

static const uint64_t kMaxOut = 4 << 20;  // per input, so that bombs cost time, not memory

static bool count_bytes(void* ctx, const unsigned char*, size_t n)
{
    Count* c = (Count*)ctx;
    c->bytes += n;
    return c->bytes <= kMaxOut;
}

// CON, PRN, AUX, NUL, COM0 to COM9 and LPT0 to LPT9 in any ASCII case, with or without an
// extension or blanks before it: a name Windows opens as a device in any folder
static bool is_device(const std::wstring& seg)
{
    std::wstring stem = seg.substr(0, seg.find(L'.'));
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    for (wchar_t& c : stem)
        if (c >= L'a' && c <= L'z') c = (wchar_t)(c - 32);
    if (stem == L"CON" || stem == L"PRN" || stem == L"AUX" || stem == L"NUL") return true;
    return stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0) &&
           stem[3] >= L'0' && stem[3] <= L'9';
}

// What safe_relative_path promises of a path it accepts: relative, no drive or stream, no
// "..", no name Windows would trim, no device name, no wildcard, no control character.
static bool rel_is_safe(const std::wstring& rel)
{
    if (rel.empty() || rel[0] == L'\\' || rel.back() == L'\\') return false;
    size_t start = 0;
    for (;;) {
        size_t end = rel.find(L'\\', start);
        std::wstring seg = rel.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (seg.empty() || seg == L"." || seg == L".." || seg.back() == L'.' || seg.back() == L' ') return false;
        if (seg.find_first_of(L":/*?\"<>|") != std::wstring::npos) return false;
        for (wchar_t c : seg)
            if (c < 0x20) return false;
        if (is_device(seg)) return false;
        if (end == std::wstring::npos) return true;
        start = end + 1;
    }
}

static std::string g_dir;

static void remove_dir() { std::system(("rm -rf '" + g_dir + "'").c_str()); }

static void clear_folder(const std::string& path)
{
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    std::filesystem::create_directory(path, ec);
}

static size_t entries_in(const std::string& path)
{
    DIR* d = opendir(path.c_str());
    if (!d) abort();
    size_t n = 0;
    while (dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) n++;
    closedir(d);
    return n;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Memory mem{data};
    ByteSource src{&mem, size, read_memory};
    std::vector<ZipEntry> entries;
    bool listed = zip_read_directory(src, entries);
    uint64_t out = 0;
    for (const ZipEntry& e : entries) {
        std::wstring name, rel;
        bool is_dir = false;
        if (!zip_entry_name(e, name)) continue;
        if (safe_relative_path(name, rel, is_dir)) {
            if (!rel_is_safe(rel)) abort();
            // a checked path is checked again the same way
            std::wstring again;
            bool dir_again = false;
            if (!safe_relative_path(rel, again, dir_again) || again != rel) abort();
        }
        if (out > kMaxOut) continue;
        Count c;
        bool good = zip_extract(src, e, count_bytes, &c);
        if (good && c.bytes != e.size) abort();  // a good entry is exactly as long as announced
        out += c.bytes;
    }
    if (out > kMaxOut) return 0;  // too big to write out on every run

    // the version is bounded and trimmed as an installed version.txt is
    std::wstring version;
    if (package_version(src, entries, version)) {
        if (version.size() > 64) abort();
        if (!version.empty() && (version.back() == L' ' || version.back() == L'\r' || version.back() == L'\n'))
            abort();
    }

    // the real unpacking, into a folder of its own next to the archive
    if (g_dir.empty()) {
        char tmpl[] = "/tmp/dusk-fuzz-zip-XXXXXX";
        if (!mkdtemp(tmpl)) abort();
        g_dir = tmpl;
        atexit(remove_dir);
    }
    FILE* f = fopen((g_dir + "/release.zip").c_str(), "wb");
    if (!f) abort();
    if (size) fwrite(data, 1, size, f);
    fclose(f);
    clear_folder(g_dir + "/x");
    std::wstring archive(g_dir.begin(), g_dir.end()), folder = archive + L"\\x";
    archive += L"\\release.zip";
    bool unpacked = unpack_zip(archive, folder);
    if (unpacked && !listed) abort();
    // nothing lands beside the unpack folder
    if (entries_in(g_dir) != 2) abort();
    return 0;
}
