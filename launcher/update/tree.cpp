// Folder trees: copying the saves into a backup, the hash that tells whether the saves
// changed, their size, and removing a folder without following links out of it.
#include "update/apply.h"
#include "update/moves.h"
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

int copy_over(const std::wstring& src, const std::wstring& dst, const std::vector<std::wstring>& keep, int depth,
              uint32_t* first_error)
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
            failures += copy_over(s, d, keep, depth + 1, first_error);
        } else if (CopyFileW(s.c_str(), d.c_str(), FALSE)) {
            step_taken(d);
        } else {
            if (first_error && *first_error == 0) *first_error = GetLastError();
            failures++;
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

uint64_t tree_bytes(const std::wstring& dir, uint64_t* files)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = find_first(dir, fd);
    if (h == INVALID_HANDLE_VALUE) return 0;
    uint64_t bytes = 0;
    do {
        if (is_dot_entry(fd.cFileName)) continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            bytes += tree_bytes(join_path(dir, fd.cFileName), files);
        } else {
            bytes += ((uint64_t)fd.nFileSizeHigh << 32) | fd.nFileSizeLow;
            if (files) ++*files;
        }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return bytes;
}

// --- removal ---

bool is_link_tag(uint32_t tag) { return (tag & 0x20000000u) != 0; }  // IsReparseTagNameSurrogate

// Whether a reparse point is a link, from its tag. A listing gives the tag with the entry; a
// tag of 0 means it could not be told, and then it is taken for a link, which is never
// followed (Wine shows a unix symbolic link that way).
static bool is_link(DWORD attrs, DWORD tag)
{
    return (attrs & FILE_ATTRIBUTE_REPARSE_POINT) && (tag == 0 || is_link_tag(tag));
}

static DWORD reparse_tag_of(const std::wstring& path)
{
    HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return 0;
    FILE_ATTRIBUTE_TAG_INFO info{};
    BOOL ok = GetFileInformationByHandleEx(h, FileAttributeTagInfo, &info, sizeof info);
    CloseHandle(h);
    return ok ? info.ReparseTag : 0;
}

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

// tag is the reparse tag when attrs say reparse point. A cloud provider's folder (OneDrive's
// among them) is a reparse point too, but no link: it is entered and emptied like any other.
static void remove_entry(const std::wstring& path, DWORD attrs, DWORD tag)
{
    bool dir = attrs & FILE_ATTRIBUTE_DIRECTORY;
    if (is_link(attrs, tag)) {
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
            if (!is_dot_entry(fd.cFileName))
                remove_entry(join_path(path, fd.cFileName), fd.dwFileAttributes, fd.dwReserved0);
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    RemoveDirectoryW(path.c_str());
}

void remove_folder(const std::wstring& dir)
{
    DWORD attrs = GetFileAttributesW(dir.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) return;
    remove_entry(dir, attrs, (attrs & FILE_ATTRIBUTE_REPARSE_POINT) ? reparse_tag_of(dir) : 0);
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
        remove_entry(join_path(dir, name), fd.dwFileAttributes, fd.dwReserved0);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
}
