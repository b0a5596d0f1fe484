// Looking for the player's packages on this PC: a bounded walk over a few folders that
// lists the files a browser offers, and the worker thread that runs it for the menu.
// Plain C++ over paths; the walk itself reads the real file system.
#pragma once
#include <cstdint>
#include <functional>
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
    bool chosen = false;  // the file the launcher has stored now
};

struct SearchBounds {
    uint32_t folders;  // folders listed in all, over every root
    uint32_t ms;       // milliseconds from the start
};
constexpr SearchBounds kSearchBounds = {20000, 2000};

struct SearchStats {
    uint32_t folders = 0;
    bool cut_by_folders = false;
    bool cut_by_time = false;
};

typedef uint32_t (*SearchClock)();  // milliseconds, wrapping

// Lists the files matching pattern ("*.zip;*.pkg") under the roots, breadth first within
// each root and the roots in order, and calls found() for each, once per file even when
// two roots lead to it. A folder named twice is listed once, as deep as its deeper entry.
// Links and junctions are not followed; folders that cannot be listed are skipped. Stops
// at the bounds, or when keep_going (asked once per folder) says no.
SearchStats search_packages(const std::vector<SearchRoot>& roots, const std::wstring& pattern,
                            const SearchBounds& bounds, SearchClock clock,
                            const std::function<void(const FoundPackage&)>& found,
                            const std::function<bool()>& keep_going = {});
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

// The search the browser waits for, filled by its worker; every field under mutex.
struct PackageSearch {
    std::mutex mutex;
    uint32_t generation = 0;  // a new search, or a stop, makes the running worker give up
    bool done = false;
    std::vector<FoundPackage> found;  // in the order found
};
extern PackageSearch g_search;
// Where the worker looks (package_search_roots); tests point it at a throwaway tree.
extern std::vector<SearchRoot> (*g_search_roots)(const std::wstring& release);

// Starts a search on a worker thread and returns its generation. chosen is the path stored
// now (its file is marked when found), or empty.
uint32_t start_package_search(const std::wstring& release, const std::wstring& pattern, const std::wstring& chosen);
void stop_package_search();
