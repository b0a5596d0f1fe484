// Unpacking a zip file into a folder: the zip reader over a file handle, and the writing of
// folders and files. Every name is checked before the first byte is written.
#include "update/apply.h"
#include "update/zip.h"
#include "shell/shell.h"
#include <windows.h>

static bool read_file_at(void* ctx, uint64_t offset, void* buf, size_t n)
{
    HANDLE f = (HANDLE)ctx;
    unsigned char* p = (unsigned char*)buf;
    while (n > 0) {
        OVERLAPPED at{};
        at.Offset = (DWORD)offset;
        at.OffsetHigh = (DWORD)(offset >> 32);
        DWORD want = n > (1u << 30) ? (1u << 30) : (DWORD)n, got = 0;
        if (!ReadFile(f, p, want, &got, &at) || got == 0) return false;
        p += got;
        offset += got;
        n -= got;
    }
    return true;
}

static bool write_to_file(void* ctx, const unsigned char* data, size_t n)
{
    DWORD wrote = 0;
    return WriteFile((HANDLE)ctx, data, (DWORD)n, &wrote, nullptr) && wrote == n;
}

// Makes base\rel's folders one segment at a time, never above base.
static void make_folders(const std::wstring& base, const std::wstring& rel)
{
    for (size_t at = rel.find(L'\\'); at != std::wstring::npos; at = rel.find(L'\\', at + 1))
        CreateDirectoryW(join_path(base, rel.substr(0, at)).c_str(), nullptr);
    CreateDirectoryW(join_path(base, rel).c_str(), nullptr);
}

struct Planned {
    const ZipEntry* entry;
    std::wstring rel;
    bool is_dir;
};

static bool plan_entries(const std::vector<ZipEntry>& entries, std::vector<Planned>& plan)
{
    for (const ZipEntry& e : entries) {
        std::wstring name;
        Planned p{&e, {}, false};
        if (!zip_entry_name(e, name) || !safe_relative_path(name, p.rel, p.is_dir)) return false;
        plan.push_back(std::move(p));
    }
    return true;
}

static bool write_entry(const ByteSource& src, const std::wstring& folder, const Planned& p, std::wstring& made)
{
    size_t cut = p.rel.find_last_of(L'\\');
    std::wstring parent = p.is_dir ? p.rel : cut == std::wstring::npos ? std::wstring() : p.rel.substr(0, cut);
    if (!parent.empty() && parent != made) {  // entries of one folder usually come together
        make_folders(folder, parent);
        made = parent;
    }
    if (p.is_dir) return true;
    std::wstring path = join_path(folder, p.rel);
    HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    bool good = zip_extract(src, *p.entry, write_to_file, out);
    CloseHandle(out);
    return good;
}

bool unpack_zip(const std::wstring& archive, const std::wstring& folder)
{
    HANDLE f = CreateFileW(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    GetFileSizeEx(f, &size);
    ByteSource src{f, (uint64_t)size.QuadPart, read_file_at};
    std::vector<ZipEntry> entries;
    std::vector<Planned> plan;
    bool good = zip_read_directory(src, entries) && plan_entries(entries, plan);
    std::wstring made;
    for (size_t i = 0; good && i < plan.size(); i++) good = write_entry(src, folder, plan[i], made);
    CloseHandle(f);
    return good;
}
