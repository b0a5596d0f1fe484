// The package search: a breadth-first walk with a bound on folders and on time that
// never follows a link, the folders the launcher looks in, and its workers.
#include "install/package_search.h"
#include "install/install.h"
#include "shell/amounts.h"
#include "shell/log.h"
#include "shell/shell.h"
#include "texts/numbers.h"
#include "texts/texts.h"
#include <windows.h>
#include <shlobj.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <deque>
#include <initializer_list>

// --- the walk ---

static std::wstring without_trailing_separator(std::wstring path)
{
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

static std::wstring lower(std::wstring s)
{
    for (wchar_t& c : s) c = (wchar_t)towlower(c);
    return s;
}

bool matches_pattern(const std::wstring& name, const std::wstring& pattern)
{
    std::wstring n = lower(name);
    size_t start = 0;
    while (start <= pattern.size()) {
        size_t end = pattern.find(L';', start);
        if (end == std::wstring::npos) end = pattern.size();
        std::wstring entry = lower(pattern.substr(start, end - start));
        if (entry.size() > 1 && entry[0] == L'*') {
            std::wstring ext = entry.substr(1);
            if (n.size() > ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0) return true;
        }
        start = end + 1;
    }
    return false;
}

FileId file_id(const std::wstring& path)
{
    FileId id;
    // no access asked: attributes only, so a file in the cloud is not fetched to answer
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return id;
    BY_HANDLE_FILE_INFORMATION info = {};
    if (GetFileInformationByHandle(h, &info)) {
        id.volume = info.dwVolumeSerialNumber;
        id.index = ((uint64_t)info.nFileIndexHigh << 32) | info.nFileIndexLow;
    }
    CloseHandle(h);
    return id;
}

static bool known(const FileId& id) { return id.volume != 0 || id.index != 0; }

// A junction or a symbolic link names another place: not followed. Other reparse points
// (files kept in the cloud, say) are real folders. Wine shows a Linux link to a folder as
// a reparse point without a tag, which counts as a link.
static bool is_link(DWORD attributes, DWORD tag)
{
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    return tag == 0 || IsReparseTagNameSurrogate(tag);
}

static bool starts_with_folder(const std::wstring& path, const std::wstring& folder)
{
    return !folder.empty() && path.size() >= folder.size() &&
           _wcsnicmp(path.c_str(), folder.c_str(), folder.size()) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == L'\\' || folder.back() == L'\\');
}

// Asked before every look-up at the disk: whether the walk may make it. The time bound runs
// from the drive's first answer.
struct Walk {
    const SearchBounds& bounds;
    SearchClock clock;
    const std::function<bool()>& keep_going;
    const SlowLookups& slow;
    SearchStats& stats;
    bool answered = false;
    uint32_t first_answer = 0;

    bool may_look()
    {
        if (answered && (uint32_t)(clock() - first_answer) >= bounds.ms) {
            stats.cut_by_time = true;
            return false;
        }
        if (keep_going && !keep_going()) {
            stats.stopped = true;
            return false;
        }
        return true;
    }
    void answer()
    {
        if (answered) return;
        answered = true;
        first_answer = clock();
    }

    // what every look-up at the disk goes through: the seam that makes a drive slow
    void wait_if_slow(const std::wstring& path) const
    {
        if (slow.ms && starts_with_folder(path, slow.under)) slow.wait(slow.ms);
    }
    FileId look_up_id(const std::wstring& path) const
    {
        wait_if_slow(path);
        return file_id(path);
    }
};

static std::vector<SearchRoot> distinct_roots(const std::vector<SearchRoot>& roots, Walk& walk)
{
    std::vector<SearchRoot> out;
    std::vector<FileId> ids;
    for (const SearchRoot& r : roots) {
        std::wstring path = without_trailing_separator(r.path);
        if (path.empty()) continue;
        // a root alone needs no identity: its drive's first look-up is its listing
        FileId id;
        if (roots.size() > 1) {
            if (!walk.may_look()) return out;
            // "C:" alone is the drive's current folder; its root is "C:\"
            id = walk.look_up_id(path.size() == 2 && path[1] == L':' ? path + L"\\" : path);
            walk.answer();
        }
        bool merged = false;
        for (size_t i = 0; i < out.size() && !merged; i++) {
            bool same = known(id) ? ids[i] == id : _wcsicmp(out[i].path.c_str(), path.c_str()) == 0;
            if (same) {
                out[i].depth = std::max(out[i].depth, r.depth);
                merged = true;
            }
        }
        if (!merged) {
            out.push_back({path, r.depth});
            ids.push_back(id);
        }
    }
    return out;
}

// The suffixes browsers give a download until it is whole.
static const wchar_t* const kDownloadSuffixes[] = {L".part", L".crdownload", L".download"};

static bool download_beside(const std::wstring& lower_name, const std::vector<std::wstring>& lower_names)
{
    for (const wchar_t* suffix : kDownloadSuffixes)
        if (std::find(lower_names.begin(), lower_names.end(), lower_name + suffix) != lower_names.end()) return true;
    return false;
}

SearchStats search_packages(const std::vector<SearchRoot>& roots, const std::wstring& pattern,
                            const SearchBounds& bounds, SearchClock clock,
                            const std::function<void(const FoundPackage&)>& found,
                            const std::function<bool()>& keep_going, const SlowLookups& slow)
{
    SearchStats stats;
    Walk walk{bounds, clock, keep_going, slow, stats};
    std::vector<FileId> seen_ids;
    std::vector<std::wstring> seen_paths;  // of the files whose identity could not be read
    for (const SearchRoot& root : distinct_roots(roots, walk)) {
        std::deque<std::pair<std::wstring, int>> queue = {{root.path, 0}};
        while (!queue.empty()) {
            if (stats.folders >= bounds.folders) {
                stats.cut_by_folders = true;
                return stats;
            }
            if (!walk.may_look()) return stats;
            auto [dir, level] = queue.front();
            queue.pop_front();
            stats.folders++;
            walk.wait_if_slow(dir);
            WIN32_FIND_DATAW fd;
            HANDLE h = FindFirstFileExW(join_path(dir, L"*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                        nullptr, FIND_FIRST_EX_LARGE_FETCH);
            walk.answer();
            if (h == INVALID_HANDLE_VALUE) continue;  // unreadable: skipped without a word
            std::vector<FoundPackage> here;
            std::vector<std::wstring> names;  // every name of the folder, lower case, for the downloads
            bool whole = true;
            do {
                std::wstring name = fd.cFileName;
                if (name == L"." || name == L"..") continue;
                names.push_back(lower(name));
                std::wstring path = join_path(dir, name);
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                    if (level < root.depth && !is_link(fd.dwFileAttributes, fd.dwReserved0))
                        queue.push_back({path, level + 1});
                    continue;
                }
                if (!matches_pattern(name, pattern)) continue;
                FoundPackage p;
                p.path = path;
                p.folder = base_name(dir);
                p.size = ((uint64_t)fd.nFileSizeHigh << 32) | fd.nFileSizeLow;
                p.written = ((uint64_t)fd.ftLastWriteTime.dwHighDateTime << 32) | fd.ftLastWriteTime.dwLowDateTime;
                here.push_back(p);
            } while ((whole = walk.may_look()) && FindNextFileW(h, &fd));
            FindClose(h);
            if (!whole) return stats;
            for (FoundPackage& p : here) {
                // an empty file is a download's placeholder, or nothing to offer
                if (p.size == 0) {
                    p.downloading = download_beside(lower(base_name(p.path)), names);
                    if (!p.downloading) continue;
                }
                if (!walk.may_look()) return stats;
                p.id = walk.look_up_id(p.path);
                if (known(p.id)) {
                    if (std::find(seen_ids.begin(), seen_ids.end(), p.id) != seen_ids.end()) continue;
                    seen_ids.push_back(p.id);
                } else {
                    std::wstring key = lower(p.path);
                    if (std::find(seen_paths.begin(), seen_paths.end(), key) != seen_paths.end()) continue;
                    seen_paths.push_back(key);
                }
                found(p);
            }
        }
    }
    return stats;
}

void sort_newest_first(std::vector<FoundPackage>& packages)
{
    std::stable_sort(packages.begin(), packages.end(), [](const FoundPackage& a, const FoundPackage& b) {
        if (a.written != b.written) return a.written > b.written;
        return _wcsicmp(base_name(a.path).c_str(), base_name(b.path).c_str()) < 0;
    });
}

std::wstring size_text(uint64_t bytes)
{
    double b = (double)bytes;
    if (b >= 1048576.0) return bytes_text(b);
    if (b >= 1024.0) return tr(Text::kilobytes_unit, {{L"n", decimal_text(b / 1024.0, 0)}});
    return tr_count(Text::bytes_unit, bytes);
}

// --- where to look ---

std::vector<SearchRoot> linux_home_roots(const std::wstring& root_drive, const std::wstring& unix_home)
{
    if (root_drive.empty() || unix_home.empty() || unix_home[0] != L'/') return {};
    std::wstring home = without_trailing_separator(unix_home);
    std::replace(home.begin(), home.end(), L'/', L'\\');
    std::wstring base = without_trailing_separator(root_drive) + home;
    return {{join_path(base, L"Downloads"), 2}, {join_path(base, L"Desktop"), 2}};
}

bool running_under_wine()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

static std::wstring known_folder(REFKNOWNFOLDERID id)
{
    std::wstring path;
    PWSTR p = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &p))) path = p;
    CoTaskMemFree(p);
    return path;
}

static std::vector<std::wstring> drives()
{
    std::vector<std::wstring> out;
    wchar_t buf[512] = {};
    DWORD n = GetLogicalDriveStringsW(511, buf);
    if (n == 0 || n > 511) return out;
    for (const wchar_t* d = buf; *d; d += wcslen(d) + 1) out.push_back(d);
    return out;
}

// Wine's own conversion of a Windows path to the Linux one (kernel32 under Wine only).
typedef char*(CDECL* UnixPathFn)(const wchar_t* dos_path);

static std::wstring unix_path_of(UnixPathFn unix_path, const std::wstring& dos)
{
    char* p = unix_path(dos.c_str());
    if (!p) return L"";
    std::wstring out = widen(p);
    HeapFree(GetProcessHeap(), 0, p);
    return out;
}

// Under Wine: the drive whose root is the Linux root, and the Linux home as a Linux path.
static void wine_home(std::wstring& root_drive, std::wstring& unix_home)
{
    HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    UnixPathFn unix_path =
        kernel32
            ? reinterpret_cast<UnixPathFn>(reinterpret_cast<void*>(GetProcAddress(kernel32, "wine_get_unix_file_name")))
            : nullptr;
    if (!unix_path) return;
    for (const std::wstring& d : drives())
        if (unix_path_of(unix_path, d) == L"/") {
            root_drive = d;
            break;
        }
    // Wine hands the Linux home to Windows programs as WINEHOMEDIR, an NT path like \??\Z:\home\player
    wchar_t buf[1024] = {};
    DWORD n = GetEnvironmentVariableW(L"WINEHOMEDIR", buf, 1024);
    if (n > 0 && n < 1024) {
        std::wstring dos = buf;
        if (dos.rfind(L"\\??\\", 0) == 0) dos = dos.substr(4);
        unix_home = unix_path_of(unix_path, dos);
    }
    if (unix_home.empty()) {
        n = GetEnvironmentVariableW(L"HOME", buf, 1024);
        if (n > 0 && n < 1024 && buf[0] == L'/') unix_home = buf;
    }
}

std::vector<SearchRoot> package_search_roots(const std::wstring& release)
{
    std::vector<SearchRoot> roots = {{release, 0}, {parent_dir(release), 0}};
    for (REFKNOWNFOLDERID id : {FOLDERID_Downloads, FOLDERID_Desktop, FOLDERID_Documents}) {
        std::wstring p = known_folder(id);
        if (!p.empty()) roots.push_back({p, 2});
    }
    if (running_under_wine()) {
        std::wstring drive, home;
        wine_home(drive, home);
        for (const SearchRoot& r : linux_home_roots(drive, home)) roots.push_back(r);
    }
    for (const std::wstring& d : drives()) {
        UINT type = GetDriveTypeW(d.c_str());
        if (type == DRIVE_FIXED || type == DRIVE_REMOVABLE) roots.push_back({d, 1});
    }
    return roots;
}

// --- the workers ---

std::vector<std::vector<SearchRoot>> roots_by_worker(const std::vector<SearchRoot>& roots,
                                                     const std::wstring& system_drive)
{
    std::vector<std::vector<SearchRoot>> out(1);
    for (const SearchRoot& r : roots) {
        bool on_system =
            system_drive.size() == 2 && r.path.size() >= 2 && _wcsnicmp(r.path.c_str(), system_drive.c_str(), 2) == 0;
        if (on_system) out[0].push_back(r);
        else out.push_back({r});
    }
    if (out[0].empty()) out.erase(out.begin());
    return out;
}

static std::wstring system_drive()
{
    wchar_t windows[MAX_PATH] = {};
    UINT n = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    return n >= 2 && n < MAX_PATH && windows[1] == L':' ? std::wstring(windows, 2) : std::wstring();
}

SlowLookups slow_lookups_from_environment()
{
    SlowLookups slow;
    wchar_t buf[1024] = {};
    DWORD n = GetEnvironmentVariableW(L"DUSK_SLOW_LOOKUPS", buf, 1024);
    if (n == 0 || n >= 1024) return slow;
    std::wstring text = buf;
    size_t semicolon = text.find(L';');
    if (semicolon == std::wstring::npos) return slow;
    slow.ms = (uint32_t)wcstoul(text.c_str(), nullptr, 10);
    slow.under = without_trailing_separator(text.substr(semicolon + 1));
    return slow;
}

SearchRun::~SearchRun()
{
    for (HANDLE t : workers) CloseHandle(t);
}

bool search_done(const SearchRun& run, uint32_t now)
{
    return run.workers_left == 0 || (uint32_t)(now - run.started) >= run.ms;
}

// What one worker is handed: its share of the roots and the search it fills.
struct SearchWork {
    std::shared_ptr<SearchRun> run;
    std::vector<SearchRoot> roots;
    std::wstring pattern;
    std::wstring chosen;
    SearchBounds bounds;
    SlowLookups slow;  // a copy: the worker reads no global, which may be gone at exit
};

static uint32_t tick() { return GetTickCount(); }

static std::wstring roots_text(const std::vector<SearchRoot>& roots)
{
    std::wstring text;
    for (const SearchRoot& r : roots) text += (text.empty() ? L"" : L", ") + r.path;
    return text;
}

static DWORD WINAPI search_worker(void* param)
{
    std::unique_ptr<SearchWork> work(static_cast<SearchWork*>(param));
    SearchRun& run = *work->run;
    // a removable drive without its medium fails quietly instead of asking for a disk
    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, nullptr);
    uint32_t began = tick();
    size_t count = 0;
    SearchStats stats = search_packages(
        work->roots, work->pattern, work->bounds, tick,
        [&](const FoundPackage& found) {
            FoundPackage p = found;
            p.chosen = !work->chosen.empty() && _wcsicmp(p.path.c_str(), work->chosen.c_str()) == 0;
            std::lock_guard<std::mutex> lock(run.mutex);
            if (run.stopped) return;
            run.found.push_back(p);
            count++;
        },
        [&run] {
            std::lock_guard<std::mutex> lock(run.mutex);
            return !run.stopped;
        },
        work->slow);
    std::lock_guard<std::mutex> lock(run.mutex);
    run.workers_left--;
    if (!run.stopped)
        log_line(L"package search of " + roots_text(work->roots) + L": " + std::to_wstring(stats.folders) +
                 L" folders, " + std::to_wstring(count) + L" found in " + std::to_wstring(tick() - began) + L" ms" +
                 (stats.cut_by_time      ? L", cut at the time bound"
                  : stats.cut_by_folders ? L", cut at the folder bound"
                                         : L""));
    return 0;
}

// Starts a thread of Windows' own, counted among the search's workers: it may outlive the
// launcher's globals, and owes the C++ runtime nothing at exit. Called with run's mutex held.
template <class Work> static void start_worker(SearchRun& run, LPTHREAD_START_ROUTINE body, Work* work)
{
    HANDLE thread = CreateThread(nullptr, 0, body, work, 0, nullptr);
    if (!thread) {
        delete work;
        return;
    }
    run.workers.push_back(thread);
    run.workers_left++;
}

// What the first worker is handed: where the others are to look is its to find out, since
// the known folders and the drives take the menu's thread longer than a frame may.
struct SearchPlan {
    std::shared_ptr<SearchRun> run;
    std::vector<SearchRoot> (*roots)(const std::wstring& release);
    std::wstring release, pattern, chosen;
    SearchBounds bounds;
    SlowLookups slow;
};

static DWORD WINAPI plan_search(void* param)
{
    std::unique_ptr<SearchPlan> plan(static_cast<SearchPlan*>(param));
    HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);  // for the known folders
    std::vector<SearchRoot> roots = plan->roots(plan->release);
    if (SUCCEEDED(com)) CoUninitialize();
    SearchRun& run = *plan->run;
    std::lock_guard<std::mutex> lock(run.mutex);
    run.workers_left--;  // this one's share, given on to the workers it starts in the same hold
    if (run.stopped) return 0;
    for (std::vector<SearchRoot>& share : roots_by_worker(roots, system_drive()))
        start_worker(
            run, search_worker,
            new SearchWork{plan->run, std::move(share), plan->pattern, plan->chosen, plan->bounds, plan->slow});
    return 0;
}

void start_package_search(const std::wstring& release, const std::wstring& pattern, const std::wstring& chosen)
{
    stop_package_search();
    auto run = std::make_shared<SearchRun>();
    run->started = tick();
    run->ms = g_search_bounds.ms;
    g_search.run = run;
    std::lock_guard<std::mutex> lock(run->mutex);
    start_worker(*run, plan_search,
                 new SearchPlan{run, g_search_roots, release, pattern, chosen, g_search_bounds, g_slow_lookups});
}

void stop_package_search()
{
    std::shared_ptr<SearchRun> run = std::move(g_search.run);
    g_search.run.reset();
    if (!run) return;
    std::lock_guard<std::mutex> lock(run->mutex);
    run->stopped = true;
    // a look-up waiting on a drive that does not answer ends now, not when the drive does
    for (HANDLE t : run->workers) CancelSynchronousIo(t);
}
