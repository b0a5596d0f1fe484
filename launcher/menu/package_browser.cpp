// The package browser's rows, keys and clicks. Its search runs on workers; the rows take in
// what they have found once per pass of the main loop, so opening it costs the menu no frame.
#include "menu/package_browser.h"
#include "menu/file_dialog.h"
#include "menu/navigation.h"
#include "render/placement.h"
#include "shell/shell.h"
#include "texts/texts.h"
#include <algorithm>

std::wstring package_detail(const FoundPackage& p)
{
    return p.folder + L" \u00B7 " + (p.downloading ? tr(Text::still_downloading) : size_text(p.size));
}

static int32_t package_rows(const PackageBrowser& b) { return (int32_t)b.rows.size(); }

static void keep_in_view(PackageBrowser& b)
{
    int32_t n = package_rows(b);
    // "Other location…" stands below the list and is always in view
    b.first = scroll_to_show(b.first, std::min(b.sel, std::max(n - 1, 0)), n, kBrowserRowsInView);
}

// One file by whatever path leads to it: by its identity where both have one.
static bool same_file(const FoundPackage& a, const FoundPackage& b)
{
    bool ids = (a.id.volume || a.id.index) && (b.id.volume || b.id.index);
    return ids ? a.id == b.id : _wcsicmp(a.path.c_str(), b.path.c_str()) == 0;
}

// A file still downloading is listed but never highlighted; "Other location…" always may be.
static bool can_highlight(const PackageBrowser& b, int32_t row)
{
    return row >= package_rows(b) || !b.rows[row].downloading;
}

// The next row from `from` in the direction of delta that may be highlighted, or from itself.
static int32_t next_row(const PackageBrowser& b, int32_t from, int delta)
{
    for (int32_t r = from + delta; r >= 0 && r <= package_rows(b); r += delta)
        if (can_highlight(b, r)) return r;
    return from;
}

void add_found(PackageBrowser& b, const std::vector<FoundPackage>& more)
{
    if (more.empty()) return;
    bool on_other = b.sel >= package_rows(b);
    std::wstring on_path = on_other ? std::wstring() : b.rows[b.sel].path;
    for (const FoundPackage& p : more) {
        auto same = std::find_if(b.rows.begin(), b.rows.end(), [&](const FoundPackage& r) { return same_file(r, p); });
        if (same == b.rows.end()) b.rows.push_back(p);
        else same->chosen = same->chosen || p.chosen;
    }
    sort_newest_first(b.rows);
    int32_t n = package_rows(b);
    if (!b.moved && b.searching) {
        // the stored file, else the newest that is whole
        b.sel = next_row(b, -1, +1);
        for (int32_t i = 0; i < n; i++)
            if (b.rows[i].chosen && can_highlight(b, i)) b.sel = i;
    } else if (on_other) {
        // a drive that answered late adds rows, and the highlight stays where it is
        b.sel = n;
    } else {
        for (int32_t i = 0; i < n; i++)
            if (b.rows[i].path == on_path) b.sel = i;
    }
    keep_in_view(b);
}

void open_package_browser(const PackageKind& kind)
{
    g_browser = PackageBrowser();
    g_browser.kind = &kind;
    g_browser.searching = true;
    start_package_search(g_root, kind.filter_pattern, kind.chosen ? kind.chosen() : std::wstring());
    g_mode = Mode::Browse;
}

void poll_package_browser()
{
    if (g_mode != Mode::Browse || !g_search.run) return;
    SearchRun& run = *g_search.run;
    std::vector<FoundPackage> more;
    bool done;
    {
        std::lock_guard<std::mutex> lock(run.mutex);
        if (g_browser.taken < run.found.size()) more.assign(run.found.begin() + g_browser.taken, run.found.end());
        g_browser.taken = run.found.size();
        done = search_done(run, GetTickCount());
    }
    // what came before the search was done may still take the highlight
    add_found(g_browser, more);
    if (done) g_browser.searching = false;
}

static void close_browser()
{
    stop_package_search();
    close_dialog();
}

// Does what the system dialog's answer did: the browser closes first, so that what the
// choice starts (a message, the installer's screen) is what shows next.
static void choose(int32_t row)
{
    const PackageKind* kind = g_browser.kind;
    std::wstring path = row < package_rows(g_browser) ? g_browser.rows[row].path : std::wstring();
    close_browser();
    if (!kind) return;
    if (row >= package_rows(g_browser))
        path = pick_file(g_hwnd, tr(kind->title).c_str(), tr(kind->filter_name).c_str(), kind->filter_pattern);
    if (!path.empty()) kind->use(path);
}

static void move_to(int32_t row)
{
    if (row < 0 || row > package_rows(g_browser) || row == g_browser.sel || !can_highlight(g_browser, row)) return;
    g_browser.sel = row;
    g_browser.moved = true;
    keep_in_view(g_browser);
}

void on_browser_key(Key k)
{
    // the rows are the packages found and the "Other location" row below them; Up and Down
    // pass over the rows that cannot be highlighted
    static const ListKeys keys = {move_to, [] { choose(g_browser.sel); }, close_browser,
                                  [](int32_t from, int delta) { return next_row(g_browser, from, delta); }};
    on_list_key(k, g_browser.sel, g_browser.rows.size() + 1, keys);
}

bool highlight_browser_row(int32_t row)
{
    if (row < 0 || row > package_rows(g_browser) || !can_highlight(g_browser, row)) return false;
    move_to(row);
    return true;
}
