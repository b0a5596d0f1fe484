// The list of the saves' backups that Restore saves opens: drawn and worked like the package
// browser (keys, mouse, wheel, controller), newest first, each row its date and time, what it
// was made before and its size. Choosing one asks before anything changes.
#pragma once
#include "menu/model.h"
#include "update/restore.h"
#include <vector>

struct BackupList {
    std::vector<SaveBackup> rows;  // newest first
    int32_t sel = 0;               // the highlighted row
    int32_t first = 0;             // the first row in view
};
extern BackupList g_backups;

constexpr int kBackupRowsInView = 8;

// Reads save-backups and opens the list over the menu, on its newest backup.
void open_backup_list();
void on_backup_key(Key k);
// The mouse over a row highlights it, as Up and Down would; false for a row it does not have.
bool highlight_backup_row(int32_t row);
// "before v0.0.8 · 1.2 MB"
std::wstring backup_detail(const SaveBackup& b);
