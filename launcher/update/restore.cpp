// Going back to the previous release and putting back a backup of the saves, on the worker:
// the plans of renames that the update's executor walks (update/moves.cpp), with the update's
// own backup of the saves; and the backups in save-backups, read from their names.
#include "update/restore.h"
#include "update/apply.h"
#include "update/moves.h"
#include "update/update.h"
#include "install/package_search.h"
#include "shell/log.h"
#include "shell/shell.h"
#include "texts/texts.h"
#include <windows.h>
#include <algorithm>
#include <cwchar>
#include <set>

static bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A path as compared without case, the way the file system compares its names.
static std::wstring folded(std::wstring s)
{
    if (!s.empty()) CharUpperBuffW(&s[0], (DWORD)s.size());
    return s;
}

// path is folder itself or lies inside it (relative paths, compared without case)
static bool in_folder(const std::wstring& path, const std::wstring& folder)
{
    std::wstring p = folded(path), f = folded(folder);
    return p.compare(0, f.size(), f) == 0 && (p.size() == f.size() || p[f.size()] == L'\\');
}

static bool is_kept_or(const std::wstring& top, const std::wstring& launcher)
{
    if (folded(top) == folded(launcher) || folded(top) == folded(kVersionFile)) return true;
    for (const std::wstring& k : kept_names())
        if (folded(k) == folded(top)) return true;
    return false;
}

// --- going back ---

bool previous_release_kept()
{
    Journal kept;
    return file_exists(release_path(kPreviousFolder, kVersionFile)) &&
           load_journal_at(release_path(kPreviousFolder, kPreviousJournal), kept) && kept.state == JournalState::done;
}

// What the release in place added to the folder: what the kept plan moved in from where its
// change was staged (the cache), with nothing of that name moved aside for it.
static std::vector<std::wstring> added_by(const Journal& kept)
{
    std::set<std::wstring> aside;
    for (const JournalStep& s : kept.steps)
        if (s.kind == StepKind::move) aside.insert(folded(s.from));
    std::vector<std::wstring> added;
    for (const JournalStep& s : kept.steps) {
        if (s.kind != StepKind::move || !in_folder(s.from, kCacheFolder)) continue;
        if (in_folder(s.to, kCacheFolder) || in_folder(s.to, kPreviousFolder)) continue;
        if (kept.has_program && folded(s.to) == folded(kept.program.staged)) continue;
        if (aside.count(folded(s.to)) == 0) added.push_back(s.to);
    }
    return added;
}

// The plan, the mirror of an update's: the kept release comes out of previous-release, the
// staged one (with the running launcher) takes its place, the kept files go back in while what
// they replace goes aside, what the release in place added goes aside too, then the launcher
// and, last, version.txt.
static Journal going_back_plan(const Journal& kept, const std::wstring& launcher, const std::wstring& back_to,
                               const StagedProgram* program)
{
    std::wstring returning = in_update_folder(kReturningRelease), staged = in_update_folder(kStagedPrevious);
    Journal j;
    j.label = L"going back to " + back_to;
    move(j, kPreviousFolder, returning);
    move(j, staged, kPreviousFolder);
    PlanInput in;
    in.staged = returning;
    in.launcher = launcher;
    in.now_at = kPreviousFolder;
    in.own_journal = kPreviousJournal;
    plan_folder(j, in, L"");

    std::set<std::wstring> moved, folders;
    for (const JournalStep& s : j.steps) (s.kind == StepKind::move ? moved : folders).insert(folded(s.from));
    for (const std::wstring& a : added_by(kept)) {
        // gone since, or one the kept release has itself (the walk above took it), or not ours
        if (!exists(join_path(g_root, a)) || exists(join_path(release_path(kPreviousFolder), a))) continue;
        if (is_kept_or(a.substr(0, a.find(L'\\')), launcher)) continue;
        bool goes_with_a_folder = moved.count(folded(a)) > 0;
        for (size_t at = a.find(L'\\'); at != std::wstring::npos; at = a.find(L'\\', at + 1))
            goes_with_a_folder |= moved.count(folded(a.substr(0, at))) > 0;
        if (goes_with_a_folder) continue;
        for (size_t at = a.find(L'\\'); at != std::wstring::npos; at = a.find(L'\\', at + 1)) {
            std::wstring f = join_path(kPreviousFolder, a.substr(0, at));
            if (folders.insert(folded(f)).second) j.steps.push_back({StepKind::folder, f, L""});
        }
        move(j, a, join_path(kPreviousFolder, a));
        moved.insert(folded(a));
    }

    if (program) {
        move(j, join_path(returning, launcher), program->staged);
        j.has_program = true;
        j.program = *program;
    }
    if (file_exists(release_path(kVersionFile))) move(j, kVersionFile, join_path(kPreviousFolder, kVersionFile));
    move(j, join_path(returning, kVersionFile), kVersionFile);
    j.remove = {returning, staged};
    j.keep_as = join_path(kPreviousFolder, kPreviousJournal);
    return j;
}

// The first name of the plan its journal could not read back (one put in previous-release by
// hand, that no release has), as it is named in previous-release; empty when there is none. A
// start must be able to walk every step back.
static std::wstring unrecordable(const Journal& j)
{
    std::wstring returning = in_update_folder(kReturningRelease);
    for (const JournalStep& s : j.steps) {
        Journal one, back;
        one.steps = {s};
        one.done = one.reach = 1;
        if (read_journal(write_journal(one), back)) continue;
        if (in_folder(s.from, returning) && s.from.size() > returning.size())
            return s.from.substr(returning.size() + 1);
        if (in_folder(s.to, kPreviousFolder) && s.to.size() > wcslen(kPreviousFolder))
            return s.to.substr(wcslen(kPreviousFolder) + 1);
        return s.from;
    }
    return {};
}

bool go_back(const std::wstring& exe, std::wstring& error)
{
    if (file_exists(journal_path())) {
        error = tr(Text::last_not_finished_text);
        return false;
    }
    Journal kept;
    if (!previous_release_kept() || !load_journal_at(release_path(kPreviousFolder, kPreviousJournal), kept)) {
        error = tr(Text::nothing_to_go_back_to_text);
        return false;
    }
    std::wstring back_to = previous_version_text(), launcher = base_name(exe), gamedata = release_path(kSavesFolder);
    log_line(L"going back: from " + version_text() + L" to " + back_to);

    // room for the copy of the saves and of the running launcher, and the spare
    WIN32_FILE_ATTRIBUTE_DATA d{};
    uint64_t exe_bytes = GetFileAttributesExW(exe.c_str(), GetFileExInfoStandard, &d)
                             ? ((uint64_t)d.nFileSizeHigh << 32) | d.nFileSizeLow
                             : 0;
    uint64_t needed = (dir_exists(gamedata) ? tree_bytes(gamedata) : 0) + exe_bytes + kSpareBytes;
    if (!room_for(needed, L"going back", error, RoomFor::going_back)) return false;

    // the kept launcher waits beside the running one, which goes into the next previous release
    std::wstring kept_launcher = join_path(release_path(kPreviousFolder), launcher);
    StagedProgram program{launcher + kStagedLauncher, launcher, 0, 0};
    bool has_launcher = file_exists(kept_launcher);
    if (has_launcher && !file_size_and_crc(kept_launcher, program.size, program.crc)) {
        log_error(L"going back: could not read " + kept_launcher, GetLastError());
        error = not_replaced_text(1);
        return false;
    }
    Journal j = going_back_plan(kept, launcher, back_to, has_launcher ? &program : nullptr);
    std::wstring bad = unrecordable(j);
    if (!bad.empty()) {
        log_line(L"going back: refused, a journal cannot hold " + bad);
        error = tr(Text::cannot_record_text, {{L"file", bad}});
        return false;
    }

    post_status(tr(Text::backing_up_status), true);
    // named as the update names its own, with "restore_v0.0.7" for the tag: "..._before_restore_v0.0.7"
    std::wstring tag = std::wstring(kBackupBeforeRestore).substr(wcslen(kBackupBefore)) + L"_" + back_to;
    std::wstring backup;
    uint64_t before = 0;
    if (dir_exists(gamedata) && !back_up_saves(tag, backup, before, needed, error, RoomFor::going_back)) return false;

    post_status(tr(Text::putting_back_status, {{L"version", back_to}}), true);
    std::wstring staged = join_path(update_folder(), kStagedPrevious);
    CreateDirectoryW(release_path(kCacheFolder).c_str(), nullptr);
    CreateDirectoryW(update_folder().c_str(), nullptr);
    remove_folder(staged);
    CreateDirectoryW(staged.c_str(), nullptr);
    if (has_launcher) {
        std::wstring copy = join_path(staged, launcher);
        if (!CopyFileW(exe.c_str(), copy.c_str(), FALSE)) {
            DWORD code = GetLastError();
            log_error(L"going back: could not copy " + exe + L" into the previous release", code);
            remove_folder(staged);
            error = is_disk_full(code) ? ran_out_of_room(needed, L"copying the launcher", RoomFor::going_back)
                                       : not_replaced_text(1);
            return false;
        }
        step_taken(copy);
    }

    StepFailure f;
    ULONGLONG t0 = GetTickCount64();
    if (!run_plan(j, f)) {
        remove_folder(staged);
        error = commit_failure_text(j, f, needed, RoomFor::going_back);
        return false;
    }
    if (!backup.empty() && tree_hash(gamedata, L"") != before) {
        log_line(L"going back: the saves changed meanwhile; undoing it");
        undo_plan(j);
        error = tr(Text::saves_changed_going_back_text);
        return false;
    }
    if (!finish_plan(j)) {
        undo_plan(j);
        error = ran_out_of_room(needed, L"finishing going back", RoomFor::going_back);
        return false;
    }
    log_line(L"going back: " + back_to + L" is in place (" + std::to_wstring(j.steps.size()) + L" renames in " +
             std::to_wstring(GetTickCount64() - t0) + L" ms); the release it replaced is kept in " +
             release_path(kPreviousFolder));
    return true;
}

// --- the backups of the saves ---

static bool all_digits(const std::wstring& s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

static bool ends_with(const std::wstring& s, const std::wstring& end)
{
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool read_backup_name(const std::wstring& name, SaveBackup& out)
{
    // the time, "2025-03-09_141502": digits, but for a dash at 4 and 7 and an underscore at 10
    const size_t stamp = 17;
    if (name.size() <= stamp || ends_with(name, kBackupIncomplete)) return false;
    for (size_t i = 0; i < stamp; i++) {
        wchar_t separator = i == 4 || i == 7 ? L'-' : i == 10 ? L'_' : 0;
        if (separator ? name[i] != separator : !(name[i] >= L'0' && name[i] <= L'9')) return false;
    }
    SaveBackup b;
    b.name = name;
    b.stamp = name.substr(0, stamp);
    std::wstring rest = name.substr(stamp);
    // "_2", "_3" ...: a second backup of the same second
    size_t cut = rest.find_last_of(L'_');
    if (cut != std::wstring::npos && rest.size() - cut <= 7 && all_digits(rest.substr(cut + 1))) {
        int n = std::stoi(rest.substr(cut + 1));
        if (n >= 2) {
            b.number = n;
            rest = rest.substr(0, cut);
        }
    }
    std::wstring before_restore = std::wstring(kBackupBeforeRestore) + L"_", before = kBackupBefore;
    if (rest == kBackupChanged) {
        b.kind = BackupKind::changed_during_update;
    } else if (rest == kBackupBeforeRestore) {
        b.kind = BackupKind::before_restore;
    } else if (rest.size() > before_restore.size() && rest.compare(0, before_restore.size(), before_restore) == 0) {
        b.kind = BackupKind::before_going_back;
        b.version = rest.substr(before_restore.size());
    } else if (rest.size() > before.size() && rest.compare(0, before.size(), before) == 0) {
        b.kind = BackupKind::before_update;
        b.version = rest.substr(before.size());
    } else {
        return false;
    }
    out = b;
    return true;
}

void sort_newest_first(std::vector<SaveBackup>& backups)
{
    std::stable_sort(backups.begin(), backups.end(), [](const SaveBackup& a, const SaveBackup& b) {
        if (a.stamp != b.stamp) return a.stamp > b.stamp;  // the stamp's digits sort as its time
        if (a.number != b.number) return a.number > b.number;
        return a.created > b.created;
    });
}

std::vector<SaveBackup> list_save_backups()
{
    std::vector<SaveBackup> out;
    std::wstring folder = release_path(kSaveBackupsFolder);
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(join_path(folder, L"*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return out;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        // a link is no backup the launcher made: what it points at is not ours to put back
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && is_link_tag(fd.dwReserved0)) continue;
        SaveBackup b;
        if (!read_backup_name(fd.cFileName, b)) continue;
        b.created = ((uint64_t)fd.ftCreationTime.dwHighDateTime << 32) | fd.ftCreationTime.dwLowDateTime;
        b.bytes = tree_bytes(join_path(folder, b.name));
        out.push_back(b);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    sort_newest_first(out);
    return out;
}

std::wstring backup_when_text(const SaveBackup& b)
{
    // "2025-03-09_141502" as "2025-03-09  14:15:02"
    return b.stamp.substr(0, 10) + L"  " + b.stamp.substr(11, 2) + L":" + b.stamp.substr(13, 2) + L":" +
           b.stamp.substr(15, 2);
}

std::wstring backup_before_text(const SaveBackup& b)
{
    switch (b.kind) {
    case BackupKind::before_update:
        return tr(Text::before_update_backup, {{L"version", b.version}});
    case BackupKind::before_going_back:
        return tr(Text::before_going_back_backup, {{L"version", b.version}});
    case BackupKind::before_restore:
        return tr(Text::before_restore_backup);
    case BackupKind::changed_during_update:
        return tr(Text::changed_during_update_backup);
    }
    return {};
}

bool restore_backup(const std::wstring& name, std::wstring& kept_as, std::wstring& error)
{
    if (file_exists(journal_path())) {
        error = tr(Text::last_not_finished_text);
        return false;
    }
    std::wstring backup = join_path(release_path(kSaveBackupsFolder), name);
    DWORD attrs = GetFileAttributesW(backup.c_str());
    SaveBackup b;
    if (!read_backup_name(name, b) || attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
        error = tr(Text::backup_gone_text);
        return false;
    }
    log_line(L"restoring saves: from " + backup);
    uint64_t needed = tree_bytes(backup) + kSpareBytes;
    if (!room_for(needed, L"restoring saves", error, RoomFor::restoring_saves)) return false;

    post_status(tr(Text::restoring_status));
    ULONGLONG t0 = GetTickCount64();
    uint32_t code = 0;
    if (!copy_for_swap(backup, code)) {
        log_error(L"restoring saves: the backup could not be copied", code);
        error = is_disk_full(code) ? ran_out_of_room(needed, L"copying the backup", RoomFor::restoring_saves)
                                   : tr(Text::restore_failed_text);
        return false;
    }
    std::wstring aside =
        unused_name(join_path(release_path(kSaveBackupsFolder), local_time_text() + kBackupBeforeRestore));
    StepFailure f;
    if (!swap_in_saves(aside, L"saves restored from " + name, f)) {
        log_error(L"restoring saves: the saves could not be swapped", f.code);
        remove_folder(join_path(update_folder(), kStagedSaves));
        error = is_disk_full(f.code) ? ran_out_of_room(needed, L"restoring saves", RoomFor::restoring_saves)
                                     : tr(Text::restore_failed_text);
        return false;
    }
    kept_as = dir_exists(aside) ? base_name(aside) : std::wstring();
    log_line(L"restoring saves: " + std::to_wstring(tree_bytes(release_path(kSavesFolder))) + L" bytes from " + name +
             L" in place in " + std::to_wstring(GetTickCount64() - t0) + L" ms, " +
             (kept_as.empty() ? std::wstring(L"no saves before") : L"the saves before kept as " + aside) + L", " +
             std::to_wstring(g_free_space(g_root)) + L" bytes free");
    return true;
}
