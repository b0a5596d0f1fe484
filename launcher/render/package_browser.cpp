// The package browser drawn as a list beside the menu (render/list_panel.cpp), like the choice
// picker: a row shows the file name and, smaller, its folder and size; the stored file has the
// check mark; "Other location…" stands apart below the list.
#include "render/render.h"
#include "menu/package_browser.h"
#include "shell/shell.h"

constexpr float kLookingHeight = 30;
constexpr float kNothingHeight = 76;  // three lines of body text

PanelList browser_list(const PackageBrowser& b)
{
    PanelList list;
    list.title = b.kind ? b.kind->title : L"";
    list.count = (int32_t)b.rows.size();
    list.row = [&b](int32_t i) {
        const FoundPackage& p = b.rows[i];
        return PanelRow{base_name(p.path), package_detail(p), p.chosen};
    };
    list.details = true;
    list.sel = b.sel;
    list.first = b.first;
    list.most = kBrowserRowsInView;
    if (b.searching) list.status = kLookingText;
    else if (b.rows.empty()) list.status = kNothingFoundText;
    list.status_h = b.searching ? kLookingHeight : kNothingHeight;
    list.apart.title = kOtherLocation;
    list.hint = kListHint;
    return list;
}

void draw_package_browser()
{
    if (!g_browser.kind) return;
    draw_list_panel(browser_list(g_browser));
}
