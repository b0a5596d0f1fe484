// What goes into the support file, for whoever helps the player: the release's files by their
// ends, the listings of the release folder and of save-backups, and system.txt. Their texts are
// English for that reader, as the log is; none is shown to the player. No save is ever read.
#include "shell/support_file.h"
#include "shell/log.h"
#include "shell/shell.h"
#include "shell/system.h"
#include "shell/zip_writer.h"
#include "update/apply.h"
#include "update/moves.h"
#include "update/update.h"
#include <algorithm>
#include <cwchar>

// Fills the support zip from a snapshot: support_input gathers the root, the time and the system
// facts, and write_support_zip works from that struct and an open handle. File bytes pass from
// add_file's reader through the ZipWriter to write_to_handle, at most 1 MiB a read. The listings
// are built as UTF-16 and turned into UTF-8 when complete. Trouble with opening or reading a
// source file becomes a line of notes, while a failed zip call ends the job with false. The notes
// go into system.txt, so the files have to be added before it.
static const DWORD kReadChunk = 1 << 20;

static std::wstring local_time_text(const FILETIME& ft)
{
    FILETIME local;
    SYSTEMTIME t{};
    // A time that either call refuses is shown as "?", so one bad stamp does not cost the entry
    // its line.
    if (!FileTimeToLocalFileTime(&ft, &local) || !FileTimeToSystemTime(&local, &t)) return L"?";
    wchar_t text[32];
    swprintf(text, 32, L"%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return text;
}

static bool is_dot(const wchar_t* name) { return !wcscmp(name, L".") || !wcscmp(name, L".."); }

static bool is_link(const WIN32_FIND_DATAW& fd)
{
    // For a reparse point dwReserved0 holds the reparse tag. A tag of 0 says nothing about the
    // kind, so it counts as a link and is not followed; other reparse points, those is_link_tag
    // turns down, are treated as ordinary files or folders.
    return (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && (fd.dwReserved0 == 0 || is_link_tag(fd.dwReserved0));
}

// One folder's entries, then below each folder its own, while depth lasts.
static void list_folder(const std::wstring& dir, const std::wstring& rel, int depth, std::wstring& out)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(join_path(dir, L"*").c_str(), &fd);
    // A folder that cannot be opened adds nothing below its own line, and the rest of the listing
    // goes on.
    if (h == INVALID_HANDLE_VALUE) return;
    size_t listed = 0, more = 0;
    do {
        if (is_dot(fd.cFileName)) continue;
        // Past the limit the entries are only counted, and folders among them are not entered. The
        // continue still runs FindNextFileW in the loop's condition, so the count reaches the
        // folder's end.
        if (listed == kListingPerFolder) {
            more++;
            continue;
        }
        listed++;
        std::wstring name = rel.empty() ? fd.cFileName : join_path(rel, fd.cFileName);
        bool folder = fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        // The size comes in two 32-bit halves: high 1 and low 0 make 4294967296 bytes. The cast
        // comes before the shift, which would otherwise be done in 32 bits.
        uint64_t size = ((uint64_t)fd.nFileSizeHigh << 32) | fd.nFileSizeLow;
        // Link is tested before folder because a junction or directory link has the directory
        // attribute too; it is listed with a trailing backslash and the word "link".
        std::wstring what = is_link(fd) ? L"link" : folder ? L"folder" : std::to_wstring(size) + L" bytes";
        out += name + (folder ? L"\\" : L"") + L"\t" + what + L"\t" + local_time_text(fd.ftLastWriteTime) + L"\r\n";
        // a link's target lies elsewhere: not listed
        if (folder && !is_link(fd) && depth > 1) list_folder(join_path(dir, fd.cFileName), name, depth - 1, out);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    // Joining with an empty name leaves a trailing backslash: ".\" for the top folder, "tools\"
    // for one below it.
    if (more) out += join_path(rel.empty() ? L"." : rel, L"") + L"\t" + std::to_wstring(more) + L" more entries\r\n";
}

std::string release_listing(const std::wstring& root)
{
    std::wstring out = L"name\tsize\twritten\r\n";
    // Depth 2 lists the root's entries and those of each folder directly in it; folders further
    // down appear as a line but are not opened.
    list_folder(root, L"", 2, out);
    return utf8(out);
}

std::string save_backups_listing(const std::wstring& root)
{
    std::wstring backups = join_path(root, kSaveBackupsFolder), out = L"backup\tmade\tfiles\tbytes\r\n";
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(join_path(backups, L"*").c_str(), &fd);
    // With no backups folder the listing is its heading line alone.
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (is_dot(fd.cFileName) || !(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || is_link(fd)) continue;
            // files is set to 0 before tree_bytes runs, as declarators are initialised from left
            // to right, so the count written through the pointer stays.
            uint64_t files = 0, bytes = tree_bytes(join_path(backups, fd.cFileName), &files);
            // The date is the folder's creation time, unlike release_listing, which shows the last
            // write.
            out += std::wstring(fd.cFileName) + L"\t" + local_time_text(fd.ftCreationTime) + L"\t" +
                   std::to_wstring(files) + L"\t" + std::to_wstring(bytes) + L"\r\n";
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    return utf8(out);
}

// Width and height come first, then the top left corner: left 1920, top 0, right 3840, bottom 1040
// gives "1920 x 1040 at 1920, 0". The corner is negative on a monitor left of or above the primary
// one.
static std::wstring rect_text(const RECT& r)
{
    return std::to_wstring(r.right - r.left) + L" x " + std::to_wstring(r.bottom - r.top) + L" at " +
           std::to_wstring(r.left) + L", " + std::to_wstring(r.top);
}

SupportInput support_input()
{
    SupportInput in;
    in.root = g_root;
    in.folders = g_support_folders();
    GetLocalTime(&in.when);
    std::wstring release = version_text();
    std::wstring& s = in.system;
    s = L"DuskLauncher " + launcher_version() + L"\r\n";
    s += L"Release: " + (release.empty() ? std::wstring(L"unknown (no version.txt)") : release) + L"\r\n";
    s += L"Release folder: " + g_root + L"\r\n";
    s += L"System: " + system_text() + L"\r\n";
    s += L"System DPI: " + std::to_wstring(system_dpi()) + L"\r\n";
    s += L"Window DPI: " + (g_hwnd ? std::to_wstring(window_dpi(g_hwnd)) : std::wstring(L"no window")) + L"\r\n";
    MONITORINFO m{};
    // GetMonitorInfoW fails unless cbSize is set first.
    m.cbSize = sizeof m;
    // Without a window the flag makes this the primary monitor, so the line can still be written.
    HMONITOR monitor = MonitorFromWindow(g_hwnd, MONITOR_DEFAULTTOPRIMARY);
    if (monitor && GetMonitorInfoW(monitor, &m))
        s += L"Monitor: " + rect_text(m.rcMonitor) + L"; work area " + rect_text(m.rcWork) + L"\r\n";
    s += L"Monitors: " + std::to_wstring(GetSystemMetrics(SM_CMONITORS)) + L"\r\n";
    return in;
}

// --- writing ---

static bool write_to_handle(void* ctx, const void* data, size_t n)
{
    DWORD wrote = 0;
    // A short write counts as a failure, even where WriteFile itself reports success.
    return WriteFile((HANDLE)ctx, data, (DWORD)n, &wrote, nullptr) && wrote == n;
}

// One of the release's files: its last kSupportTailBytes. A file that cannot be opened is left
// out, and system.txt says why.
static bool add_file(ZipWriter& w, const std::wstring& path, const std::wstring& name, std::wstring& left_out)
{
    // Sharing read, write and delete lets a log be opened while another handle writes to it, and
    // does not stop it being renamed or deleted meanwhile.
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        bool missing = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
        left_out += L"Left out: " + name + (missing ? std::wstring(L" (missing)") : L" (" + error_code_text(e) + L")") +
                    L"\r\n";
        // True, because a file that is not there must not end the zip: write_support_zip stops at
        // the first false.
        return true;
    }
    LARGE_INTEGER size{};
    GetFileSizeEx(f, &size);
    if ((uint64_t)size.QuadPart > kSupportTailBytes) {
        LARGE_INTEGER from;
        // A file 100 bytes over the limit is read from byte 100, so the newest lines of a log are
        // the ones kept.
        from.QuadPart = size.QuadPart - (LONGLONG)kSupportTailBytes;
        SetFilePointerEx(f, from, nullptr, FILE_BEGIN);
        left_out += L"Cut: " + name + L" holds its last " + std::to_wstring(kSupportTailBytes) + L" of " +
                    std::to_wstring(size.QuadPart) + L" bytes\r\n";
    }
    // Fixed before reading starts, so a log that grows meanwhile adds no more than this to the
    // entry.
    uint64_t left = std::min<uint64_t>((uint64_t)size.QuadPart, kSupportTailBytes);
    DWORD read_error = 0;
    bool ok = zip_add(w, utf8(name), [&](std::string& chunk) {
        if (left == 0) return true;
        // The last chunk is cut to what remains: with 2.5 MiB left the reads ask for 1, 1 and 0.5
        // MiB.
        chunk.resize((size_t)std::min<uint64_t>(left, kReadChunk));
        DWORD got = 0;
        if (!ReadFile(f, chunk.data(), (DWORD)chunk.size(), &got, nullptr)) read_error = GetLastError();
        // Only the bytes really read may go into the zip; after a failed read got is 0 and the
        // chunk ends up empty.
        chunk.resize(got);
        left -= got;
        if (got == 0) left = 0;  // it grew shorter meanwhile
        return read_error == 0;
    });
    // The reader above uses f, so the handle is closed only after zip_add has returned.
    CloseHandle(f);
    if (read_error)
        left_out += L"Cut: " + name + L" could not be read to its end (" + error_code_text(read_error) + L")\r\n";
    return ok;
}

// The release's files that go in, under their names in the zip.
static const struct {
    const wchar_t* folder;  // in the release folder; null for its top
    const wchar_t* file;
    const wchar_t* suffix;  // after the file's name, for the log before the current one
    // clang-format off
} kSupportFiles[] = {
    // folder      file            suffix
    {nullptr,      kLauncherLog,   nullptr},
    {nullptr,      kLauncherLog,   L".1"},
    {kOutFolder,   kInstallLog,    nullptr},
    {nullptr,      kVersionFile,   nullptr},
    {nullptr,      kLauncherIni,   nullptr},
    {nullptr,      kConfigIni,     nullptr},
};
// clang-format on

bool write_support_zip(HANDLE f, const std::wstring& side, const SupportInput& in)
{
    const SYSTEMTIME& t = in.when;
    ZipWriter w = zip_writer({f, write_to_handle}, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    std::wstring notes;
    for (const auto& e : kSupportFiles) {
        std::wstring folder = e.folder ? join_path(in.root, e.folder) : in.root;
        // The entry's name in the zip leaves out the folder, so two rows with the same file and
        // suffix would get the same name.
        std::wstring name = std::wstring(e.file) + (e.suffix ? e.suffix : L"");
        if (!add_file(w, join_path(folder, name), name, notes)) return false;
        // Called after each part that succeeded: six files, three texts, the zip's end and the
        // flush, eleven calls in a full run. A new row in the table adds one.
        step_taken(side);
    }
    // what the launcher writes of its own, after the files: system.txt last, with what was left out
    const std::pair<const char*, std::string> texts[] = {
        {"release-folder.txt", release_listing(in.root)},
        {"save-backups.txt", save_backups_listing(in.root)},
        {"system.txt", utf8(in.system + notes)},
    };
    for (const auto& [name, bytes] : texts) {
        if (!zip_add_bytes(w, name, bytes)) return false;
        step_taken(side);
    }
    if (!zip_finish(w)) return false;
    step_taken(side);
    // True is returned only once Windows has been told to put the buffered bytes on the drive, so
    // a drive that fails late still gives false.
    if (!FlushFileBuffers(f)) return false;
    step_taken(side);
    return true;
}
