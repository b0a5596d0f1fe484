// The Windows calls that the fuzzed readers really make, over POSIX. Paths arrive as the
// launcher builds them (backslash-led parts) and are turned into Linux paths.
#include "windows.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// UTF-16 units (one per wchar_t) of a launcher path, to a Linux path in UTF-8.
static std::string linux_path(LPCWSTR name)
{
    std::string out;
    for (const wchar_t* p = name; *p; p++) {
        unsigned c = (unsigned)*p;
        if (c == '\\') c = '/';
        if (c < 0x80) out += (char)c;
        else if (c < 0x800) {
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        } else {
            out += (char)(0xE0 | (c >> 12));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

extern "C" HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition, DWORD,
                              HANDLE)
{
    int flags = (access & GENERIC_WRITE) ? ((access & GENERIC_READ) ? O_RDWR : O_WRONLY) : O_RDONLY;
    if (disposition == CREATE_ALWAYS) flags |= O_CREAT | O_TRUNC;
    if (disposition == OPEN_ALWAYS) flags |= O_CREAT;
    if (disposition == CREATE_NEW) flags |= O_CREAT | O_EXCL;
    std::string path = linux_path(name);
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return INVALID_HANDLE_VALUE;
    int fd = open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) return INVALID_HANDLE_VALUE;
    return (HANDLE)(intptr_t)(fd + 1);  // never 0 and never INVALID_HANDLE_VALUE
}

static int fd_of(HANDLE h) { return (int)(intptr_t)h - 1; }

// with an OVERLAPPED on a handle opened without FILE_FLAG_OVERLAPPED, Windows reads at
// its offset and waits, as pread does
extern "C" BOOL ReadFile(HANDLE f, LPVOID buf, DWORD n, LPDWORD got, LPOVERLAPPED at)
{
    ssize_t r =
        at ? pread(fd_of(f), buf, n, (off_t)(((uint64_t)at->OffsetHigh << 32) | at->Offset)) : read(fd_of(f), buf, n);
    if (got) *got = r > 0 ? (DWORD)r : 0;
    return r >= 0;
}

extern "C" BOOL WriteFile(HANDLE f, LPCVOID buf, DWORD n, LPDWORD put, LPOVERLAPPED)
{
    ssize_t r = write(fd_of(f), buf, n);
    if (put) *put = r > 0 ? (DWORD)r : 0;
    return r == (ssize_t)n;
}

// errno stands for the last error: the unpacking only passes it on
extern "C" DWORD GetLastError() { return errno == ENOSPC ? 112 : (DWORD)errno; }

extern "C" BOOL CloseHandle(HANDLE h) { return close(fd_of(h)) == 0; }

extern "C" BOOL GetFileSizeEx(HANDLE f, LARGE_INTEGER* size)
{
    struct stat st;
    if (fstat(fd_of(f), &st) != 0) return FALSE;
    size->QuadPart = st.st_size;
    return TRUE;
}

extern "C" BOOL CreateDirectoryW(LPCWSTR name, LPSECURITY_ATTRIBUTES)
{
    return mkdir(linux_path(name).c_str(), 0755) == 0;
}

extern "C" DWORD GetFileAttributesW(LPCWSTR name)
{
    struct stat st;
    if (stat(linux_path(name).c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
    return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

// UTF-8 to UTF-16 code units the way Windows does it without MB_ERR_INVALID_CHARS: every
// ill-formed sequence becomes U+FFFD (one for each maximal subpart, as Windows 10 does),
// overlongs and surrogates included, and characters past U+FFFF become surrogate pairs.
// Each UTF-16 unit takes one wchar_t, so lengths and positions match the Windows build.
static int utf8_to_utf16(const unsigned char* s, int n, wchar_t* out, int out_n)
{
    int w = 0;
    auto put = [&](unsigned u) -> bool {
        if (out_n > 0) {
            if (w >= out_n) return false;
            out[w] = (wchar_t)u;
        }
        w++;
        return true;
    };
    int i = 0;
    while (i < n) {
        unsigned c = s[i];
        if (c < 0x80) {
            if (!put(c)) return 0;
            i++;
            continue;
        }
        int need = 0;
        unsigned cp = 0, lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            cp = c & 0x0F;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            cp = c & 0x07;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            if (!put(0xFFFD)) return 0;
            i++;
            continue;
        }
        int j = 1;
        for (; j <= need; j++) {
            if (i + j >= n) break;
            unsigned b = s[i + j];
            if (b < (j == 1 ? lo : 0x80) || b > (j == 1 ? hi : 0xBF)) break;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (j <= need) {
            if (!put(0xFFFD)) return 0;
            i += j;
            continue;
        }
        i += need + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            if (!put(0xD800 + (cp >> 10)) || !put(0xDC00 + (cp & 0x3FF))) return 0;
        } else if (!put(cp)) return 0;
    }
    return w;
}

extern "C" int MultiByteToWideChar(UINT cp, DWORD, LPCSTR s, int n, LPWSTR out, int out_n)
{
    if (cp != CP_UTF8 || !s || n == 0) return 0;
    if (n < 0) n = (int)strlen(s) + 1;
    return utf8_to_utf16((const unsigned char*)s, n, out, out_n);
}

// The C runtime in the "C" locale folds only A to Z.
int _wcsicmp(const wchar_t* a, const wchar_t* b)
{
    for (;; a++, b++) {
        unsigned x = (unsigned)*a, y = (unsigned)*b;
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y || x == 0) return (int)x - (int)y;
    }
}
