// Looking for the player's packages on this PC: a bounded walk over a few folders that
// lists the files a browser offers, and the workers that run it for the menu, one for the
// system drive's folders and one for each other root, so that a slow or missing drive holds
// back only itself. Plain C++ over paths; the walk itself reads the real file system.
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A folder to look in, and how many levels of subfolders below it are looked in too.
struct SearchRoot {
    std::wstring path;
    int depth;
};

// What identifies a file whatever path leads to it; all zero when it could not be read.
struct FileId {
    uint32_t volume = 0;
    uint64_t index = 0;
    bool operator==(const FileId& o) const { return volume == o.volume && index == o.index; }
};

struct FoundPackage {
    std::wstring path;
    std::wstring folder;   // the name of the folder it lies in, as the browser shows it
    uint64_t size = 0;     // bytes
    uint64_t written = 0;  // last write time, in 100 ns units
    FileId id;
    bool chosen = false;       // the file the launcher has stored now
    bool downloading = false;  // empty, beside a browser's unfinished download of it
};

// The bounds of one worker's walk: folders listed over all its roots, and milliseconds
// from its drive's first answer (a sleeping disk's wake-up is not counted against it).
struct SearchBounds {
    uint32_t folders;
    uint32_t ms;
};
constexpr SearchBounds kSearchBounds = {20000, 2000};

struct SearchStats {
    uint32_t folders = 0;
    bool cut_by_folders = false;
    bool cut_by_time = false;
    bool stopped = false;  // keep_going said no
};

typedef uint32_t (*SearchClock)();  // milliseconds, wrapping

// Look-ups under a folder made slow, as a sleeping disk or a server that has gone makes
// them: each waits ms first, through wait. Tests set it, and DUSK_SLOW_LOOKUPS="MS;FOLDER"
// does for an end-to-end test.
struct SlowLookups {
    uint32_t ms = 0;
    std::wstring under;
    void(WINAPI* wait)(DWORD ms) = Sleep;
};
extern SlowLookups g_slow_lookups;
SlowLookups slow_lookups_from_environment();

// Lists the files matching pattern ("*.zip;*.pkg") under the roots, breadth first within
// each root and the roots in order, and calls found() for each, once per file even when
// two roots lead to it. A folder named twice is listed once, as deep as its deeper entry.
// Links and junctions are not followed; folders that cannot be listed are skipped. An empty
// file is left out unless a browser's unfinished download of it (its name with ".part",
// ".crdownload" or ".download") lies beside it: then it comes marked as downloading.
// Before every look-up at the disk it stops at the bounds, or when keep_going says no; the
// look-ups under slow.under wait first.
SearchStats search_packages(const std::vector<SearchRoot>& roots, const std::wstring& pattern,
                            const SearchBounds& bounds, SearchClock clock,
                            const std::function<void(const FoundPackage&)>& found,
                            const std::function<bool()>& keep_going = {}, const SlowLookups& slow = g_slow_lookups);
// Whether a file name matches a pattern of "*.ext" entries separated by ';', in any case.
bool matches_pattern(const std::wstring& name, const std::wstring& pattern);
// Newest first; files written at the same time by name.
void sort_newest_first(std::vector<FoundPackage>& packages);
// "4.1 GB", "350 MB", "12 KB", "512 bytes"
std::wstring size_text(uint64_t bytes);
// The Linux home's Downloads and Desktop as Windows paths, through the drive that maps
// the Linux root (e.g. "Z:\" and "/home/player"); nothing when either is unknown.
std::vector<SearchRoot> linux_home_roots(const std::wstring& root_drive, const std::wstring& unix_home);
// Where the launcher looks: the release folder and its parent, the user's Downloads,
// Desktop and Documents two levels down, under Wine the Linux home's Downloads and Desktop,
// then the top of every fixed and removable drive one level down.
std::vector<SearchRoot> package_search_roots(const std::wstring& release);
bool running_under_wine();
FileId file_id(const std::wstring& path);

// The roots as the workers share them out: the first worker takes every root on the system
// drive, in their order; every other root has a worker of its own.
std::vector<std::vector<SearchRoot>> roots_by_worker(const std::vector<SearchRoot>& roots,
                                                     const std::wstring& system_drive);

// One search, shared by the browser and the workers it runs on; every field under mutex.
// Each worker holds it until it ends, so a worker that outlives the launcher's globals (a
// drive that never answers, at exit) still has it; after stopped, no worker touches anything
// but its own end.
struct SearchRun {
    std::mutex mutex;
    bool stopped = false;
    size_t workers_left = 0;          // the first finds the roots and starts the others
    std::vector<FoundPackage> found;  // in the order found, over all workers
    std::vector<HANDLE> workers;      // their threads, for CancelSynchronousIo at the stop
    uint32_t started = 0;             // GetTickCount at the start
    uint32_t ms = 0;                  // the search is done with what it has after this long
    ~SearchRun();
};
// The browser's search: one at a time.
struct PackageSearch {
    std::shared_ptr<SearchRun> run;
};
extern PackageSearch g_search;
// Where the workers look (package_search_roots) and how far; tests point them elsewhere.
extern std::vector<SearchRoot> (*g_search_roots)(const std::wstring& release);
extern SearchBounds g_search_bounds;

// Whether a search is done at now: every worker has ended, or its time is up.
bool search_done(const SearchRun& run, uint32_t now);
// Stops the search there is and starts a new one on its workers. chosen is the path stored
// now (a file found at that path, in any case, is marked), or empty.
void start_package_search(const std::wstring& release, const std::wstring& pattern, const std::wstring& chosen);
// The workers stop at their next look-up (a look-up that waits is cancelled); nothing waits
// for them. Also at exit.
void stop_package_search();
