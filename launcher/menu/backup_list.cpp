// The backups' list: its rows, read once when it opens, and what the keys do in it, through
// the lists' one key handler (on_list_key) as the package browser's.
#include "menu/backup_list.h"
#include "install/package_search.h"
#include "menu/navigation.h"
#include "render/placement.h"
#include "shell/log.h"
#include "shell/shell.h"
#include <algorithm>

std::wstring backup_detail(const SaveBackup& b) { return backup_before_text(b) + L" \u00B7 " + size_text(b.bytes); }

void open_backup_list()
{
    g_backups = BackupList();
    g_backups.rows = list_save_backups();
    log_line(L"restore saves: " + std::to_wstring(g_backups.rows.size()) + L" backups listed");
    g_mode = Mode::Backups;
}

static void move_to(int32_t row)
{
    if (row < 0 || row >= (int32_t)g_backups.rows.size()) return;
    g_backups.sel = row;
    g_backups.first = scroll_to_show(g_backups.first, row, (int32_t)g_backups.rows.size(), kBackupRowsInView);
}

// The list closes first, so that the question is what shows next.
static void choose()
{
    int32_t sel = g_backups.sel;
    if (sel < 0 || sel >= (int32_t)g_backups.rows.size()) return;
    SaveBackup chosen = g_backups.rows[sel];
    close_dialog();
    ask_restore_backup(chosen);
}

void on_backup_key(Key k)
{
    static const ListKeys keys = {move_to, choose, close_dialog};
    on_list_key(k, g_backups.sel, g_backups.rows.size(), keys);
}

bool highlight_backup_row(int32_t row)
{
    if (row < 0 || row >= (int32_t)g_backups.rows.size()) return false;
    move_to(row);
    return true;
}
