// The support file: what goes in, where it goes, and the worker that writes it. The zip is
// written under a side name, flushed, and only then renamed, so no file ever has the final
// name before it is whole; a side file a kill left is removed by the next support file.
#include "shell/support_file.h"
#include "menu/navigation.h"
#include "shell/log.h"
#include "shell/shell.h"
#include "shell/system.h"
#include "shell/zip_writer.h"
#include "texts/texts.h"
#include "update/apply.h"
#include "update/moves.h"
#include "update/update.h"
#include <shlobj.h>
#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <thread>

static const wchar_t* const kSideSuffix = L".partial";
static const wchar_t* const kNamePattern = L"DuskLauncher-support-*.zip";
static const DWORD kReadChunk = 1 << 20;

// --- where it goes ---

std::vector<std::wstring> known_support_folders()
{
    std::vector<std::wstring> folders;
    for (const KNOWNFOLDERID* id : {&FOLDERID_Desktop, &FOLDERID_Downloads}) {
        PWSTR path = nullptr;
        HRESULT hr = SHGetKnownFolderPath(*id, KF_FLAG_DEFAULT, nullptr, &path);
        if (SUCCEEDED(hr) && path) folders.push_back(path);
        else
            log_hresult(std::wstring(L"support file: no ") + (id == &FOLDERID_Desktop ? L"Desktop" : L"Downloads") +
                            L" folder",
                        hr);
        CoTaskMemFree(path);
    }
    return folders;
}

std::wstring support_file_name(const SYSTEMTIME& when, int n)
{
    wchar_t name[96];
    swprintf(name, 96, L"DuskLauncher-support-%04u-%02u-%02u_%02u%02u%02u", when.wYear, when.wMonth, when.wDay,
             when.wHour, when.wMinute, when.wSecond);
    return std::wstring(name) + (n > 1 ? L"-" + std::to_wstring(n) : std::wstring()) + L".zip";
}

// --- what goes in ---

static std::wstring local_time_text(const FILETIME& ft)
{
    FILETIME local;
    SYSTEMTIME t{};
    if (!FileTimeToLocalFileTime(&ft, &local) || !FileTimeToSystemTime(&local, &t)) return L"?";
    wchar_t text[32];
    swprintf(text, 32, L"%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return text;
}

static bool is_dot(const wchar_t* name) { return !wcscmp(name, L".") || !wcscmp(name, L".."); }

static bool is_link(const WIN32_FIND_DATAW& fd)
{
    return (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && (fd.dwReserved0 == 0 || is_link_tag(fd.dwReserved0));
}

// One folder's entries, then below each folder its own, while depth lasts.
static void list_folder(const std::wstring& dir, const std::wstring& rel, int depth, std::wstring& out)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(join_path(dir, L"*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    size_t listed = 0, more = 0;
    do {
        if (is_dot(fd.cFileName)) continue;
        if (listed == kListingPerFolder) {
            more++;
            continue;
        }
        listed++;
        std::wstring name = rel.empty() ? fd.cFileName : join_path(rel, fd.cFileName);
        bool folder = fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        uint64_t size = ((uint64_t)fd.nFileSizeHigh << 32) | fd.nFileSizeLow;
        std::wstring what = is_link(fd) ? L"link" : folder ? L"folder" : std::to_wstring(size) + L" bytes";
        out += name + (folder ? L"\\" : L"") + L"\t" + what + L"\t" + local_time_text(fd.ftLastWriteTime) + L"\r\n";
        // a link's target lies elsewhere: not listed
        if (folder && !is_link(fd) && depth > 1) list_folder(join_path(dir, fd.cFileName), name, depth - 1, out);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    if (more) out += join_path(rel.empty() ? L"." : rel, L"") + L"\t" + std::to_wstring(more) + L" more entries\r\n";
}

std::string release_listing(const std::wstring& root)
{
    std::wstring out = L"name\tsize\twritten\r\n";
    list_folder(root, L"", 2, out);
    return utf8(out);
}

std::string save_backups_listing(const std::wstring& root)
{
    std::wstring backups = join_path(root, kSaveBackupsFolder), out = L"backup\tmade\tfiles\tbytes\r\n";
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(join_path(backups, L"*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (is_dot(fd.cFileName) || !(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || is_link(fd)) continue;
            uint64_t files = 0, bytes = tree_bytes(join_path(backups, fd.cFileName), &files);
            out += std::wstring(fd.cFileName) + L"\t" + local_time_text(fd.ftCreationTime) + L"\t" +
                   std::to_wstring(files) + L"\t" + std::to_wstring(bytes) + L"\r\n";
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    return utf8(out);
}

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
    m.cbSize = sizeof m;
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
    return WriteFile((HANDLE)ctx, data, (DWORD)n, &wrote, nullptr) && wrote == n;
}

// One of the release's files: its last kSupportTailBytes. A file that cannot be opened is left
// out, and system.txt says why.
static bool add_file(ZipWriter& w, const std::wstring& path, const std::wstring& name, std::wstring& left_out)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        bool missing = e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND;
        left_out += L"Left out: " + name + (missing ? std::wstring(L" (missing)") : L" (" + error_code_text(e) + L")") +
                    L"\r\n";
        return true;
    }
    LARGE_INTEGER size{};
    GetFileSizeEx(f, &size);
    if ((uint64_t)size.QuadPart > kSupportTailBytes) {
        LARGE_INTEGER from;
        from.QuadPart = size.QuadPart - (LONGLONG)kSupportTailBytes;
        SetFilePointerEx(f, from, nullptr, FILE_BEGIN);
        left_out += L"Cut: " + name + L" holds its last " + std::to_wstring(kSupportTailBytes) + L" of " +
                    std::to_wstring(size.QuadPart) + L" bytes\r\n";
    }
    uint64_t left = std::min<uint64_t>((uint64_t)size.QuadPart, kSupportTailBytes);
    DWORD read_error = 0;
    bool ok = zip_add(w, utf8(name), [&](std::string& chunk) {
        if (left == 0) return true;
        chunk.resize((size_t)std::min<uint64_t>(left, kReadChunk));
        DWORD got = 0;
        if (!ReadFile(f, chunk.data(), (DWORD)chunk.size(), &got, nullptr)) read_error = GetLastError();
        chunk.resize(got);
        left -= got;
        if (got == 0) left = 0;  // it grew shorter meanwhile
        return read_error == 0;
    });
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

// The whole zip into an open file; every entry written counts as a step of the cut seam.
static bool write_zip(HANDLE f, const std::wstring& side, const SupportInput& in)
{
    const SYSTEMTIME& t = in.when;
    ZipWriter w = zip_writer({f, write_to_handle}, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    std::wstring notes;
    for (const auto& e : kSupportFiles) {
        std::wstring folder = e.folder ? join_path(in.root, e.folder) : in.root;
        std::wstring name = std::wstring(e.file) + (e.suffix ? e.suffix : L"");
        if (!add_file(w, join_path(folder, name), name, notes)) return false;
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
    if (!FlushFileBuffers(f)) return false;
    step_taken(side);
    return true;
}

// Side files a kill left in a folder, of any earlier support file.
static void remove_side_files(const std::wstring& folder)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(join_path(folder, std::wstring(kNamePattern) + kSideSuffix).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring side = join_path(folder, fd.cFileName);
        if (DeleteFileW(side.c_str())) log_line(L"support file: removed " + side + L", left by one cut short");
    } while (FindNextFileW(h, &fd));
    FindClose(h);
}

// The file in one folder; false, with nothing left behind, when the folder refuses it.
static bool write_into(const std::wstring& folder, const SupportInput& in, std::wstring& path)
{
    remove_side_files(folder);
    for (int n = 1; n < 100; n++) {
        path = join_path(folder, support_file_name(in.when, n));
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) break;
    }
    std::wstring side = path + kSideSuffix;
    HANDLE f = CreateFileW(side.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        log_error(L"support file: " + folder + L" refuses " + side, GetLastError());
        return false;
    }
    step_taken(side);
    bool ok = write_zip(f, side, in);
    DWORD code = ok ? 0 : GetLastError();
    CloseHandle(f);
    // no replacing: a file of that name made meanwhile is not ours to overwrite
    if (ok && !MoveFileExW(side.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
        code = GetLastError();
        ok = false;
    }
    if (!ok) {
        log_error(L"support file: could not write " + side, code);
        DeleteFileW(side.c_str());
        return false;
    }
    step_taken(path);
    return true;
}

std::wstring write_support_file(const SupportInput& in, std::wstring& failed_in)
{
    failed_in.clear();
    for (const std::wstring& folder : in.folders) {
        if (!dir_exists(folder)) continue;
        if (failed_in.empty()) failed_in = folder;  // the one the player looks in
        std::wstring path;
        if (write_into(folder, in, path)) {
            failed_in.clear();
            return path;
        }
    }
    return {};
}

std::wstring support_result_text(const std::wstring& path, const std::wstring& failed_in)
{
    if (!path.empty()) return tr(Text::support_file_saved_text, {{L"path", path}});
    if (!failed_in.empty()) return tr(Text::support_file_failed_text, {{L"folder", failed_in}});
    return tr(Text::support_file_no_folder_text);
}

// --- the worker ---

static void support_worker(SupportInput in)
{
    flush_log(2000);  // so that launcher.log holds everything up to the choice of the item
    std::wstring failed_in, path = write_support_file(in, failed_in);
    if (!path.empty()) log_line(L"support file: saved as " + path);
    else
        log_line(L"support file: not written" +
                 (failed_in.empty() ? L"; no Desktop or Downloads folder" : L" in " + failed_in));
    std::lock_guard<std::mutex> lock(g_support.mutex);
    g_support.path = path;
    g_support.folder = failed_in;
    g_support.running = false;
    g_support.finished = true;
    g_support.wake.notify_all();
}

void make_support_file()
{
    {
        std::lock_guard<std::mutex> lock(g_support.mutex);
        if (g_support.running) {
            log_line(L"support file: one is being written already");
            return;
        }
        g_support.running = true;
        g_support.finished = false;
    }
    SupportInput in = support_input();
    log_line(L"support file: writing one for " + in.root);
    std::thread(support_worker, std::move(in)).detach();
}

void poll_support_file()
{
    std::wstring path, folder;
    {
        std::lock_guard<std::mutex> lock(g_support.mutex);
        if (!g_support.finished) return;
        g_support.finished = false;
        path = g_support.path;
        folder = g_support.folder;
    }
    message(tr(Text::support_file_title), support_result_text(path, folder));
}

bool wait_for_support_file(uint32_t ms)
{
    std::unique_lock<std::mutex> lock(g_support.mutex);
    return g_support.wake.wait_for(lock, std::chrono::milliseconds(ms), [] { return !g_support.running; });
}

std::wstring support_value_text()
{
    std::lock_guard<std::mutex> lock(g_support.mutex);
    return tr(g_support.running ? Text::support_file_writing : Text::support_file_value);
}
