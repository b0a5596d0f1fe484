// The package browser's rows, keys and clicks. Its search runs on a worker; the rows take
// in what it has found once per pass of the main loop, so opening it costs the menu no frame.
#include "menu/package_browser.h"
#include "menu/file_dialog.h"
#include "menu/navigation.h"
#include "render/placement.h"
#include "shell/shell.h"
#include <algorithm>

std::wstring package_detail(const FoundPackage& p) { return p.folder + L" \u00B7 " + size_text(p.size); }

static int32_t package_rows(const PackageBrowser& b) { return (int32_t)b.rows.size(); }

static void keep_in_view(PackageBrowser& b)
{
    int32_t n = package_rows(b);
    // "Other location…" stands below the list and is always in view
    b.first = scroll_to_show(b.first, std::min(b.sel, std::max(n - 1, 0)), n, kBrowserRowsInView);
}

void add_found(PackageBrowser& b, const std::vector<FoundPackage>& more)
{
    if (more.empty()) return;
    bool on_other = b.sel >= package_rows(b);
    std::wstring on_path = on_other ? std::wstring() : b.rows[b.sel].path;
    b.rows.insert(b.rows.end(), more.begin(), more.end());
    sort_newest_first(b.rows);
    int32_t n = package_rows(b);
    b.sel = 0;
    if (!b.moved) {
        for (int32_t i = 0; i < n; i++)
            if (b.rows[i].chosen) b.sel = i;
    } else if (on_other) {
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
    g_browser.search = start_package_search(g_root, kind.filter_pattern, kind.chosen ? kind.chosen() : std::wstring());
    g_mode = Mode::Browse;
}

void poll_package_browser()
{
    if (g_mode != Mode::Browse) return;
    std::vector<FoundPackage> more;
    bool done;
    {
        std::lock_guard<std::mutex> lock(g_search.mutex);
        if (g_search.generation != g_browser.search) return;
        if (g_browser.taken < g_search.found.size())
            more.assign(g_search.found.begin() + g_browser.taken, g_search.found.end());
        g_browser.taken = g_search.found.size();
        done = g_search.done;
    }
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
    if (row < 0 || row > package_rows(g_browser) || row == g_browser.sel) return;
    g_browser.sel = row;
    g_browser.moved = true;
    keep_in_view(g_browser);
}

void on_browser_key(Key k)
{
    // the rows are the packages found and the "Other file" row below them
    switch (k) {
    case Key::Up:
        move_to(clamped_step(g_browser.sel, -1, package_rows(g_browser) + 1));
        break;
    case Key::Down:
        move_to(clamped_step(g_browser.sel, +1, package_rows(g_browser) + 1));
        break;
    case Key::Left:
    case Key::Back:
        close_browser();
        break;
    case Key::Right:
        break;
    case Key::Select:
        choose(g_browser.sel);
        break;
    }
}

bool highlight_browser_row(int32_t row)
{
    if (row < 0 || row > package_rows(g_browser)) return false;
    move_to(row);
    return true;
}
