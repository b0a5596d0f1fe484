// The backups' list drawn as a list beside the menu (render/list_panel.cpp), like the package
// browser: a row shows the backup's date and time and, smaller, what it was made before and its
// size; with no backups, a status says so.
#include "render/render.h"
#include "menu/backup_list.h"
#include "texts/texts.h"

constexpr float kNoBackupsHeight = 76;  // up to three lines of body text

PanelList backup_panel_list(const BackupList& b)
{
    PanelList list;
    list.title = tr(Text::backups_list_title);
    list.count = (int32_t)b.rows.size();
    list.row = [&b](int32_t i) { return PanelRow{backup_when_text(b.rows[i]), backup_detail(b.rows[i]), false}; };
    list.details = true;
    list.sel = b.sel;
    list.first = b.first;
    list.most = kBackupRowsInView;
    if (b.rows.empty()) list.status = tr(Text::no_backups_text);
    list.status_h = kNoBackupsHeight;
    list.hint = tr(Text::list_hint).c_str();
    return list;
}

void draw_backup_list() { draw_list_panel(backup_panel_list(g_backups)); }
