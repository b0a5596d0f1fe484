// The package browser drawn as a list beside the menu (render/list_panel.cpp), like the choice
// picker: a row shows the file name and, smaller, its folder and size; the stored file has the
// check mark; a file still downloading is dimmed; "Other location…" stands apart below the
// list.
#include "render/render.h"
#include "menu/package_browser.h"
#include "shell/shell.h"
#include "texts/texts.h"

constexpr float kLookingHeight = 30;
constexpr float kNothingHeight = 76;  // three lines of body text

PanelList browser_list(const PackageBrowser& b)
{
    PanelList list;
    list.title = b.kind ? tr(b.kind->title) : std::wstring();
    list.count = (int32_t)b.rows.size();
    list.row = [&b](int32_t i) {
        const FoundPackage& p = b.rows[i];
        return PanelRow{base_name(p.path), package_detail(p), p.chosen, p.downloading};
    };
    list.details = true;
    list.sel = b.sel;
    list.first = b.first;
    list.most = kBrowserRowsInView;
    if (b.searching) list.status = tr(Text::looking_for_packages);
    else if (b.rows.empty()) list.status = tr(Text::no_packages_found);
    list.status_h = b.searching ? kLookingHeight : kNothingHeight;
    list.apart.title = tr(Text::other_location);
    list.apart.detail = tr(Text::other_location_detail);
    list.hint = tr(Text::list_hint).c_str();
    return list;
}

void draw_package_browser()
{
    if (!g_browser.kind) return;
    draw_list_panel(browser_list(g_browser));
}
