// The package browser drawn like the choice picker: the same panel beside the item list,
// the same row highlight and check mark; a row shows the file name and, smaller, its folder
// and size. Long names end in an ellipsis on one line.
#include "render/render.h"
#include "menu/package_browser.h"
#include "shell/shell.h"
#include <algorithm>

constexpr float kRowHeight = 50;    // a package row: name and detail line
constexpr float kOtherHeight = 40;  // "Other location…", a row of the choice picker
constexpr float kLookingHeight = 30;
constexpr float kNothingHeight = 76;  // three lines of body text

BrowserLayout browser_layout(int rows, bool searching)
{
    BrowserLayout l;
    l.visible = std::min(rows, kBrowserRowsInView);
    l.status = searching ? kLookingHeight : rows == 0 ? kNothingHeight : 0;
    l.h = 66 + kRowHeight * l.visible + l.status + kOtherHeight + 30;
    l.top = std::max(360.0f - l.h / 2, 60.0f);
    return l;
}

static void draw_check(float y0, float y1) { draw_text(L"\uE73E", f_icon_item, 774, y0, 818, y1, kCheckMark); }

void draw_package_browser()
{
    PackageBrowser& b = g_browser;
    b.hits.clear();
    if (!b.kind) return;
    int n = (int)b.rows.size();
    BrowserLayout l = browser_layout(n, b.searching);
    fill_rect(-2000, -2000, 4000, 4000, black(0.35f));
    draw_panel(760, l.top, 1200, l.top + l.h);
    draw_text(b.kind->title, f_cat, 760, l.top + 22, 1200, l.top + 50, white(1));

    for (int i = 0; i < l.visible; i++) {
        int row = b.first + i;
        if (row >= n) break;
        const FoundPackage& p = b.rows[row];
        float y = l.top + 66 + kRowHeight * i;
        bool lit = row == b.sel;
        if (lit) fill_round(776, y - 4, 1184, y + 44, 8, kBarTrack);
        draw_text(base_name(p.path), f_body_line, 816, y + 1, 1176, y + 23, white(lit ? 1.0f : 0.7f));
        draw_text(package_detail(p), f_small_line, 816, y + 22, 1176, y + 42, white(lit ? 0.75f : 0.5f));
        if (p.chosen) draw_check(y - 4, y + 40);
        b.hits.push_back({776, y - 4, 1184, y + 44, 0, row});
    }

    float ys = l.top + 66 + kRowHeight * l.visible;
    if (l.status > 0)
        draw_text(b.searching ? kLookingText : kNothingFoundText, f_body, 816, ys + 2, 1176, ys + l.status,
                  white(0.7f));

    float yo = ys + l.status;
    bool lit = b.sel >= n;
    if (lit) fill_round(776, yo - 4, 1184, yo + 34, 8, kBarTrack);
    draw_text(kOtherLocation, f_body, 816, yo + 4, 1176, yo + 32, white(lit ? 1.0f : 0.7f));
    b.hits.push_back({776, yo - 4, 1184, yo + 34, 0, n});
}
