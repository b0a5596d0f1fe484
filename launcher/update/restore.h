// Going back to the release the last update replaced, and putting back a backup of the saves.
// Both change the player's files only through the update's own pieces: its backup of the
// saves and its journaled renames (update/moves.h), so a kill, a full drive or a held file
// leaves one whole state or the other, and the next start settles a change cut short.
#pragma once
#include "texts/texts.h"
#include <cstdint>
#include <string>
#include <vector>

// --- going back (update/restore.cpp) ---
// previous-release holds a release to go back to: its version.txt, and the finished plan
// that put it there, which says what the release in place added.
bool previous_release_kept();
// Puts the kept release back in place of this one, which is kept in its turn (so going
// forward again is the same walk): the saves backed up first ("..._before_restore_v0.0.7"),
// then the journaled renames; a kept launcher waits beside the running one (exe) for the
// restart, as after an update. Runs on a worker and posts its steps. False with the message
// in error and the release folder as it was.
bool go_back(const std::wstring& exe, std::wstring& error);

// --- the backups of the saves (update/restore.cpp) ---
enum class BackupKind { before_update, before_going_back, before_restore, changed_during_update };
struct SaveBackup {
    std::wstring name;   // the folder's name in save-backups
    std::wstring stamp;  // the local time in its name, "2025-03-09_141502"
    int32_t number = 1;  // 2, 3 ... for a name ending "_2", "_3": made in the same second as another
    BackupKind kind = BackupKind::before_update;
    std::wstring version;  // the release it was made before updating or going back to, "v0.0.8"
    uint64_t created = 0;  // when the folder was made, in FILETIME units
    uint64_t bytes = 0;
};
// A name the launcher gives a whole backup, read; false for every other name (a backup still
// being made, "..._incomplete", among them).
bool read_backup_name(const std::wstring& name, SaveBackup& out);
// Newest first: by the time in the name, then its number, then when the folder was made.
void sort_newest_first(std::vector<SaveBackup>& backups);
// The whole backups in save-backups, newest first, with their sizes; links and names the
// launcher never writes are left out.
std::vector<SaveBackup> list_save_backups();
// "2025-03-09  14:15"
std::wstring backup_when_text(const SaveBackup& b);
// "before v0.0.8", "before restoring v0.0.7", "before restoring saves", "written during an update"
std::wstring backup_before_text(const SaveBackup& b);
// Puts a checked copy of the backup named name in place of the saves, which move whole into
// save-backups as "<time>_before_restore"; kept_as gets that folder's name. Nothing in
// save-backups is deleted. Runs on a worker. False with the message in error and the saves as
// they were.
bool restore_backup(const std::wstring& name, std::wstring& kept_as, std::wstring& error);

// --- the items and their questions (update/restore_flow.cpp, UI thread) ---
// "Go back to v0.0.7", or "Go forward again to v0.0.8" once the player has gone back.
std::wstring previous_version_value();
// Previous version: asks first, naming both versions; Yes goes back on a worker, and the
// rebuild and the restart follow as after an update.
void choose_previous_version();
// Restore saves: the list of backups (menu/backup_list.h).
void choose_restore_saves();
// Asks first, naming the backup; Yes restores it on a worker and says where the saves went.
void ask_restore_backup(const SaveBackup& b);
// Neither restore may run while the game runs, during an installation, an update or a check,
// or while a change still waits for a start: true, with the message shown, when one of those
// holds.
bool refuse_restore_now(Text title);
