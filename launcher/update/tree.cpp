// Folder trees: copying a release over the game folder past the kept names, the hash that
// tells whether the saves changed, and removing a folder without following links out of it.
#include "update/apply.h"
#include "update/update.h"
#include "shell/shell.h"
#include <windows.h>
#include <algorithm>

static bool same_name_ignoring_case(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), (int)a.size(), b.c_str(), (int)b.size(), TRUE) == CSTR_EQUAL;
}

static bool is_dot_entry(const wchar_t* name)
{
    return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

static HANDLE find_first(const std::wstring& dir, WIN32_FIND_DATAW& fd)
{
    return FindFirstFileExW(join_path(dir, L"*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                            FIND_FIRST_EX_LARGE_FETCH);
}

// --- copy ---

int copy_over(const std::wstring& src, const std::wstring& dst, const std::vector<std::wstring>& keep, int depth)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = find_first(src, fd);
    if (h == INVALID_HANDLE_VALUE) return 0;
    CreateDirectoryW(dst.c_str(), nullptr);
    int failures = 0;
    do {
        if (is_dot_entry(fd.cFileName)) continue;
        std::wstring name = fd.cFileName;
        if (depth == 0 && std::any_of(keep.begin(), keep.end(),
                                      [&](const std::wstring& k) { return same_name_ignoring_case(k, name); }))
            continue;
        std::wstring s = join_path(src, name), d = join_path(dst, name);
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            failures += copy_over(s, d, keep, depth + 1);
        } else {
            if (!CopyFileW(s.c_str(), d.c_str(), FALSE)) failures++;
            if (g_after_copy) g_after_copy(d);
        }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return failures;
}

// --- hash ---

static const uint64_t kFnvBasis = 14695981039346656037ull;
static const uint64_t kFnvPrime = 1099511628211ull;

uint64_t tree_hash(const std::wstring& dir, const std::wstring& rel)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = find_first(dir, fd);
    if (h == INVALID_HANDLE_VALUE) return kFnvBasis;
    std::vector<std::wstring> names;
    do {
        if (!is_dot_entry(fd.cFileName)) names.push_back(fd.cFileName);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    std::sort(names.begin(), names.end());  // wchar_t is an unsigned 16-bit code unit here

    uint64_t hash = kFnvBasis;
    std::vector<unsigned char> buf(65536);
    for (const std::wstring& name : names) {
        std::wstring relname = rel + L"/" + name;
        for (wchar_t c : relname) hash = (hash ^ (uint16_t)c) * kFnvPrime;
        std::wstring full = join_path(dir, name);
        DWORD attrs = GetFileAttributesW(full.c_str());
        if (attrs == INVALID_FILE_ATTRIBUTES || (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
            hash = (hash ^ tree_hash(full, relname)) * kFnvPrime;
            continue;
        }
        // the game may hold a save open while we look, so share everything
        HANDLE f = CreateFileW(full.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (f == INVALID_HANDLE_VALUE) continue;
        DWORD got = 0;
        while (ReadFile(f, buf.data(), (DWORD)buf.size(), &got, nullptr) && got > 0)
            for (DWORD i = 0; i < got; i++) hash = (hash ^ buf[i]) * kFnvPrime;
        CloseHandle(f);
    }
    return hash;
}

// --- removal ---

// A junction or symbolic link is removed as itself, through a handle to the link (not to
// what it points at) marked for deletion. DeleteFile is not used on links: Wine, given a link
// to a file, deletes the file it points at.
static void remove_link(const std::wstring& path)
{
    HANDLE h = CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    FILE_DISPOSITION_INFO gone{TRUE};
    SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
    CloseHandle(h);
}

static void remove_entry(const std::wstring& path, DWORD attrs)
{
    bool dir = attrs & FILE_ATTRIBUTE_DIRECTORY;
    if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) {
        remove_link(path);
        return;
    }
    if (attrs & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), attrs & ~FILE_ATTRIBUTE_READONLY);
    if (!dir) {
        DeleteFileW(path.c_str());
        return;
    }
    WIN32_FIND_DATAW fd;
    HANDLE h = find_first(path, fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (!is_dot_entry(fd.cFileName)) remove_entry(join_path(path, fd.cFileName), fd.dwFileAttributes);
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryW(path.c_str());
}

void remove_folder(const std::wstring& dir)
{
    DWORD attrs = GetFileAttributesW(dir.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) return;
    remove_entry(dir, attrs);
}

void empty_folder_except(const std::wstring& dir, const std::vector<std::wstring>& keep)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = find_first(dir, fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = fd.cFileName;
        if (is_dot_entry(fd.cFileName) || std::any_of(keep.begin(), keep.end(), [&](const std::wstring& k) {
                return same_name_ignoring_case(k, name);
            }))
            continue;
        remove_entry(join_path(dir, name), fd.dwFileAttributes);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
}
