// Unpacking a zip file into a folder: the zip reader over a file handle, and the writing of
// folders and files, the files on several threads (they are independent of each other).
// Every name is checked before the first byte is written.
#include "update/apply.h"
#include "update/moves.h"
#include "update/zip.h"
#include "update/proof.h"
#include "shell/shell.h"
#include <windows.h>
#include <zlib.h>
#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

// an archive smaller than this, or with fewer files, is not worth the threads
static const uint64_t kThreadsFromBytes = 16ull << 20;
// Both limits must be reached: one huge file or many tiny ones stay on the calling thread.
static const size_t kThreadsFromFiles = 64;
// Counts the calling thread too, so at most seven helpers are started.
static const unsigned kMostThreads = 8;

// The ByteSource callback over a file handle: reads exactly n bytes or fails. The offset travels
// in the OVERLAPPED, so a read does not depend on where an earlier one left the file pointer.
static bool read_file_at(void* ctx, uint64_t offset, void* buf, size_t n)
{
    HANDLE f = (HANDLE)ctx;
    unsigned char* p = (unsigned char*)buf;
    while (n > 0) {
        OVERLAPPED at{};
        at.Offset = (DWORD)offset;
        at.OffsetHigh = (DWORD)(offset >> 32);
        // ReadFile counts in a DWORD, so a larger request is split into pieces of at most 1 GiB.
        DWORD want = n > (1u << 30) ? (1u << 30) : (DWORD)n, got = 0;
        // Zero bytes means the end of the file came before n bytes did; without this test the loop
        // would not end.
        if (!ReadFile(f, p, want, &got, &at) || got == 0) return false;
        p += got;
        offset += got;
        n -= got;
    }
    return true;
}

// The ZipSink over a file handle. A short write, as on a full disk, is a failure too. The
// extractor hands over at most 64 KiB at once, so the cast to DWORD loses nothing.
static bool write_to_file(void* ctx, const unsigned char* data, size_t n)
{
    DWORD wrote = 0;
    return WriteFile((HANDLE)ctx, data, (DWORD)n, &wrote, nullptr) && wrote == n;
}

static HANDLE open_archive(const std::wstring& archive)
{
    // Sharing for reading lets each thread hold its own handle on the archive, while others cannot
    // open it for writing as long as one is open.
    return CreateFileW(archive.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// One entry with its checked path. entry points into the caller's vector, which must outlive the
// plan and not grow.
struct Planned {
    const ZipEntry* entry;
    std::wstring rel;
    bool is_dir;
};

// One name that cannot be decoded or is not allowed refuses the whole archive, not just that
// entry.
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

// Every folder the entries name or lie in, parents first, made before any file is written.
static void make_folders(const std::wstring& base, const std::vector<Planned>& plan)
{
    // The set drops repeats: "a\b\c.txt" and "a\b\d.txt" together give "a" and "a\b" once each. A
    // folder entry gets a trailing separator below so that its own name is cut out as well.
    std::set<std::wstring> folders;
    for (const Planned& p : plan) {
        std::wstring rel = p.is_dir ? p.rel + L"\\" : p.rel;
        for (size_t at = rel.find(L'\\'); at != std::wstring::npos; at = rel.find(L'\\', at + 1))
            folders.insert(rel.substr(0, at));
    }
    // a parent sorts before what is inside it
    for (const std::wstring& f : folders) CreateDirectoryW(join_path(base, f).c_str(), nullptr);
}

// What the threads share: the next file to take, and the first failure.
struct Unpacking {
    // The pointers refer to unpack_zip's arguments and plan, which stay alive until the threads
    // are joined.
    const std::wstring* archive;
    const std::wstring* folder;
    uint64_t size;
    std::vector<const Planned*> files;
    // Taking an index with ++ is atomic, so no two threads get the same file.
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::atomic<uint32_t> code{0};
};

// The exchange succeeds only while code is still 0, so the first error stays when several threads
// fail. failed is set last: whoever sees it finds the code in place.
static void fail_with(Unpacking& u, uint32_t code)
{
    uint32_t none = 0;
    u.code.compare_exchange_strong(none, code);
    u.failed = true;
}

// Run by the helpers and the calling thread alike: takes files until none is left or one thread
// has failed. A file another thread is in the middle of is still finished.
static void unpack_files(Unpacking& u)
{
    HANDLE f = open_archive(*u.archive);
    if (f == INVALID_HANDLE_VALUE) {
        fail_with(u, GetLastError());
        return;
    }
    ByteSource src{f, u.size, read_file_at};
    for (size_t i; !u.failed && (i = u.next++) < u.files.size();) {
        std::wstring path = join_path(*u.folder, u.files[i]->rel);
        HANDLE out =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out == INVALID_HANDLE_VALUE) {
            fail_with(u, GetLastError());
            break;
        }
        bool good = zip_extract(src, *u.files[i]->entry, write_to_file, out);
        // Read before CloseHandle, which could replace the thread's last error.
        uint32_t code = good ? 0 : GetLastError();
        CloseHandle(out);
        if (!good) {
            // A code of 0 would read as success, so it is replaced.
            fail_with(u, code ? code : ERROR_INVALID_DATA);
            break;
        }
        step_taken(path);
    }
    CloseHandle(f);
}

// Reads and plans the whole archive first, then makes the folders, then writes the files. After a
// failure, what was already written stays in the folder.
bool unpack_zip(const std::wstring& archive, const std::wstring& folder, uint32_t* code)
{
    if (code) *code = 0;
    HANDLE f = open_archive(archive);
    if (f == INVALID_HANDLE_VALUE) {
        if (code) *code = GetLastError();
        return false;
    }
    LARGE_INTEGER size{};
    // If the size cannot be had it stays 0, and the directory read fails on an archive shorter
    // than 22 bytes.
    GetFileSizeEx(f, &size);
    ByteSource src{f, (uint64_t)size.QuadPart, read_file_at};
    std::vector<ZipEntry> entries;
    std::vector<Planned> plan;
    bool good = zip_read_directory(src, entries) && plan_entries(entries, plan);
    CloseHandle(f);
    if (!good) {
        if (code) *code = ERROR_INVALID_DATA;
        return false;
    }
    make_folders(folder, plan);

    Unpacking u;
    u.archive = &archive;
    u.folder = &folder;
    u.size = (uint64_t)size.QuadPart;
    uint64_t bytes = 0;
    for (const Planned& p : plan)
        if (!p.is_dir) {
            u.files.push_back(&p);
            bytes += p.entry->size;
        }
    unsigned threads = 1;
    // hardware_concurrency may return 0, which max turns into 1. With 4 processors there are 4
    // threads, 3 of them helpers; with 16 the limit of 8 holds.
    if (bytes >= kThreadsFromBytes && u.files.size() >= kThreadsFromFiles)
        threads = std::max(1u, std::min(kMostThreads, std::thread::hardware_concurrency()));
    std::vector<std::thread> helpers;
    // std::ref because a thread copies its arguments, and the atomics make Unpacking uncopyable.
    for (unsigned t = 1; t < threads; t++) helpers.emplace_back(unpack_files, std::ref(u));
    unpack_files(u);
    // u, plan and entries live on this stack frame, so the threads must be done before it returns.
    for (std::thread& t : helpers) t.join();
    if (code) *code = u.code;
    return !u.failed;
}

bool read_package_directory(const std::wstring& archive, std::vector<ZipEntry>& entries)
{
    HANDLE f = open_archive(archive);
    if (f == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    GetFileSizeEx(f, &size);
    ByteSource src{f, (uint64_t)size.QuadPart, read_file_at};
    bool good = zip_read_directory(src, entries);
    CloseHandle(f);
    return good;
}

// Opens the archive afresh; entries must be those read_package_directory gave for the same file,
// since their offsets are used on it.
bool read_package_version(const std::wstring& archive, const std::vector<ZipEntry>& entries, std::wstring& version)
{
    HANDLE f = open_archive(archive);
    if (f == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    GetFileSizeEx(f, &size);
    ByteSource src{f, (uint64_t)size.QuadPart, read_file_at};
    bool good = package_version(src, entries, version);
    CloseHandle(f);
    return good;
}

bool file_size_and_crc(const std::wstring& path, uint64_t& size, uint32_t& crc)
{
    // The wide sharing lets a file be read that another handle holds open for writing or deletion.
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    std::vector<unsigned char> buf(1 << 20);
    uLong c = crc32(0L, Z_NULL, 0);
    uint64_t n = 0;
    DWORD got = 0;
    bool good = true;
    // At the end of the file ReadFile succeeds with 0 bytes, which leaves good true; a read error
    // leaves it false. An empty file gives size 0 and CRC 0.
    while ((good = ReadFile(f, buf.data(), (DWORD)buf.size(), &got, nullptr) != 0) && got > 0) {
        c = crc32(c, buf.data(), got);
        n += got;
    }
    CloseHandle(f);
    // Set after a read error too, then covering just the part that was read; when the file does
    // not open, both stay untouched.
    size = n;
    crc = (uint32_t)c;
    return good;
}
