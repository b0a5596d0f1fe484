// The package browser: a picker of the packages found on this PC, for the game's package
// and for a DLC, that a controller alone can work. Its last row opens the system's dialog.
#pragma once
#include "install/package_search.h"
#include "menu/model.h"
#include "texts/texts.h"
#include <string>
#include <vector>

// What one browser looks for and what choosing a file does.
struct PackageKind {
    Text title;                     // the browser's title, and the system dialog's
    Text filter_name;               // the system dialog's file type
    const wchar_t* filter_pattern;  // its pattern, also the file names the search lists
    std::wstring (*chosen)();       // the path stored now; null when nothing is kept
    void (*use)(const std::wstring& path);
};

struct PackageBrowser {
    const PackageKind* kind = nullptr;
    bool searching = false;          // until the search is done with what it has
    std::vector<FoundPackage> rows;  // newest first, each file once
    size_t taken = 0;                // results of the search taken so far
    int32_t sel = 0;                 // the highlighted row; rows.size() is "Other location…"
    int32_t first = 0;               // the first package row in view
    bool moved = false;              // the player has moved the highlight
};

extern PackageBrowser g_browser;

constexpr int kBrowserRowsInView = 8;

// Opens the browser and starts its search; the first frame after shows it.
void open_package_browser(const PackageKind& kind);
// Takes what the search has found since the last poll (main loop, every pass).
void poll_package_browser();
void on_browser_key(Key k);
// The mouse over a row highlights it, as Up and Down would; false for a row it does not
// have or may not highlight (a file still downloading).
bool highlight_browser_row(int32_t row);
// Adds found packages to the rows, newest first; a file already there (the same one by
// another path, found by another worker) is not added again, but keeps the mark of the
// stored file. Until the player moves, and while the search goes on, the highlight goes to
// the stored file or else the newest; after that it stays on the row it is on. A file still
// downloading is never highlighted.
void add_found(PackageBrowser& b, const std::vector<FoundPackage>& more);
// "Downloads · 4.1 GB", or "Downloads · still downloading"
std::wstring package_detail(const FoundPackage& p);
