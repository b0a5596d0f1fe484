// The update thread: download the release package, check it, make sure the drive has room,
// unpack it, back up the saves, then put the release in place by journaled renames
// (update/moves.h), check what went in and that the saves did not change meanwhile. Until
// the plan is done the game folder is the old release; the files it replaces go to
// previous-release, and the new launcher waits beside the running one for the restart. It
// reports only through g_upd.
#include "update/apply.h"
#include "update/update.h"
#include "update/download.h"
#include "update/moves.h"
#include "update/trust.h"
#include "update/zip.h"
#include "shell/log.h"
#include "shell/shell.h"
#include "texts/texts.h"
#include <windows.h>
#include <cwchar>
#include <mutex>

// a file's share of the drive beyond its bytes: its last cluster, rounded up
static const uint64_t kCluster = 4096;

const std::vector<std::wstring>& kept_names()
{
    // compared whole and without case, only directly inside the release folder
    static const std::vector<std::wstring> keep = {
        kSavesFolder,        // the user's saves
        kSaveBackupsFolder,  // the backups made by updates
        kDlcFolder,          // added DLC
        kGameFolder,         // the installed game data
        kBuildFolder,        // the built game
        kCacheFolder,        // working files, this update's folder and journal included
        kOutFolder,          // not the launcher's, left as it is
        kConfigIni,          // the game's settings
        kLauncherIni,        // the launcher's settings
        kPreviousFolder,     // the release the last update replaced, for going back
    };
    return keep;
}

std::wstring update_folder() { return release_path(kCacheFolder, kUpdateFolder); }

std::wstring previous_version_text() { return version_text_of(release_path(kPreviousFolder, kVersionFile)); }

void clear_update_leftovers()
{
    for (const wchar_t* name : {kUnpackedFolder, kStagedPrevious, kReplacedPrevious, kStagedSaves, kReturningRelease}) {
        std::wstring f = join_path(update_folder(), name);
        if (!dir_exists(f)) continue;
        remove_folder(f);
        log_line(L"start: removed " + f + L", left by an update cut short");
    }
    WIN32_FIND_DATAW fd;
    std::wstring backups = release_path(kSaveBackupsFolder);
    HANDLE h = FindFirstFileW(join_path(backups, std::wstring(L"*") + kBackupIncomplete).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring f = join_path(backups, fd.cFileName);
        remove_folder(f);
        log_line(L"start: removed " + f + L", a backup never finished");
    } while (FindNextFileW(h, &fd));
    FindClose(h);
}

std::wstring in_update_folder(const wchar_t* name) { return join_path(join_path(kCacheFolder, kUpdateFolder), name); }

void post_status(const std::wstring& text, bool applying)
{
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    if (applying) g_upd.applying = true;
    g_upd.status = text;
    g_upd.bytes_done = 0;
    g_upd.bytes_total = 0;
}

std::wstring local_time_text()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    wchar_t buf[64];
    swprintf(buf, 64, L"%04d-%02d-%02d_%02d%02d%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return buf;
}

static bool same_name_ignoring_case(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), (int)a.size(), b.c_str(), (int)b.size(), TRUE) == CSTR_EQUAL;
}

static bool is_kept(const std::wstring& name)
{
    for (const std::wstring& k : kept_names())
        if (same_name_ignoring_case(k, name)) return true;
    return false;
}

std::wstring unused_name(const std::wstring& base)
{
    std::wstring name = base;
    for (int n = 2; GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES; n++)
        name = base + L"_" + std::to_wstring(n);
    return name;
}

std::wstring relative(const std::wstring& path) { return path.substr(g_root.size() + 1); }

// --- failures ---

enum class Package { keep, drop };

// The one way an update fails: the update folder goes, all but a downloaded package worth
// keeping (whole and good: a retry then goes on from it), so the drive is left as it was.
static bool fail(std::wstring& error, std::wstring text, Package package)
{
    error = text;
    if (package == Package::keep) {
        empty_folder_except(update_folder(), {kUpdatePackage, kUpdateResumeRecord});
    } else {
        forget_download();
        remove_folder(update_folder());
    }
    log_line(L"update failed: " + text + (package == Package::keep ? L" (the package is kept)" : L""));
    return false;
}

static std::wstring changed_after_text(const std::wstring& file)
{
    return tr(Text::changed_after_text, {{L"file", file}});
}

std::wstring not_replaced_text(int count) { return tr_count(Text::not_replaced_text, (uint64_t)count); }

// --- the package ---

// The room the unpacked files take, each rounded up to a whole cluster.
static uint64_t unpacked_bytes(const std::vector<ZipEntry>& entries)
{
    uint64_t bytes = 0;
    for (const ZipEntry& e : entries) bytes += (e.size + kCluster - 1) / kCluster * kCluster;
    return bytes;
}

// The package's top folder: the one entry of the unpack folder named "DuskCellforge-*", a
// folder with the installer and version.txt. Two such entries are refused: which one would be
// the release?
static bool find_release(const std::wstring& unpacked, std::wstring& top)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(join_path(unpacked, L"DuskCellforge-*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return false;
    int found = 0;
    do {
        found++;
        top = fd.cFileName;
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    std::wstring release = join_path(unpacked, top);
    return found == 1 && file_exists(installer_script(release)) && file_exists(join_path(release, kVersionFile));
}

// --- the backup ---

bool back_up_saves(const std::wstring& tag, std::wstring& backup, uint64_t& before, uint64_t needed,
                   std::wstring& error, RoomFor room)
{
    std::wstring gamedata = release_path(kSavesFolder);
    CreateDirectoryW(release_path(kSaveBackupsFolder).c_str(), nullptr);
    backup = unused_name(
        join_path(release_path(kSaveBackupsFolder), local_time_text() + kBackupBefore + path_safe_tag(tag)));
    std::wstring work = backup + kBackupIncomplete;  // a folder named like a backup is a whole one
    remove_folder(work);
    // hashed before the copy and compared with the copy, so a save written while the
    // backup is made cannot slip past both
    before = tree_hash(gamedata, L"");
    uint32_t code = 0;
    int failures = copy_over(gamedata, work, {}, 0, &code);
    bool whole = failures == 0 && tree_hash(work, L"") == before;
    if (whole && !MoveFileExW(work.c_str(), backup.c_str(), 0)) {
        code = GetLastError();
        whole = false;
    }
    if (!whole) {
        remove_folder(work);
        log_error(L"the backup of the saves failed (" + std::to_wstring(failures) + L" files not copied)", code);
        error =
            is_disk_full(code) ? ran_out_of_room(needed, L"backing up the saves", room) : tr(Text::backup_failed_text);
        return false;
    }
    step_taken(backup);
    log_line(L"the saves are backed up in " + backup + L" (" + std::to_wstring(tree_bytes(backup)) + L" bytes)");
    return true;
}

// --- the plan ---

void move(Journal& j, const std::wstring& from, const std::wstring& to)
{
    j.steps.push_back({StepKind::move, from, to});
}

void plan_folder(Journal& j, const PlanInput& in, const std::wstring& rel)
{
    std::wstring staged = rel.empty() ? in.staged : join_path(in.staged, rel);
    std::wstring now_at = in.now_at.empty() ? in.staged : in.now_at;
    if (!rel.empty()) now_at = join_path(now_at, rel);
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileExW(join_path(join_path(g_root, now_at), L"*").c_str(), FindExInfoBasic, &fd,
                                FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        if (rel.empty() && (is_kept(name) || same_name_ignoring_case(name, in.launcher) ||
                            same_name_ignoring_case(name, in.launcher + kStagedLauncher) ||
                            same_name_ignoring_case(name, kVersionFile) ||
                            (in.own_journal && same_name_ignoring_case(name, in.own_journal))))
            continue;  // the launcher and version.txt have their own steps
        std::wstring r = rel.empty() ? name : join_path(rel, name), from = join_path(staged, name),
                     aside = join_path(kPreviousFolder, r);
        DWORD there = GetFileAttributesW(join_path(g_root, r).c_str());
        bool is_dir = fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        if (there == INVALID_FILE_ATTRIBUTES) {
            move(j, from, r);
        } else if (is_dir && (there & FILE_ATTRIBUTE_DIRECTORY) && !(there & FILE_ATTRIBUTE_REPARSE_POINT)) {
            j.steps.push_back({StepKind::folder, aside, L""});
            plan_folder(j, in, r);
        } else {
            move(j, r, aside);
            move(j, from, r);
        }
    } while (FindNextFileW(h, &fd));
    FindClose(h);
}

static Journal update_plan(const std::wstring& tag, const PlanInput& in, const ZipEntry* launcher)
{
    Journal j;
    j.label = L"update to " + tag;
    // the previous release: the one before goes (at the end), this one's replaced files come in
    if (dir_exists(release_path(kPreviousFolder))) move(j, kPreviousFolder, in_update_folder(kReplacedPrevious));
    move(j, in_update_folder(kStagedPrevious), kPreviousFolder);
    plan_folder(j, in, L"");
    if (launcher) {
        // the running launcher keeps its name; the new one waits beside it for the restart
        std::wstring staged = in.launcher + kStagedLauncher;
        move(j, join_path(in.staged, in.launcher), staged);
        j.has_program = true;
        j.program = {staged, in.launcher, launcher->size, launcher->crc};
    }
    // version.txt last, so that a look at the folder mid-way still reads the old release
    if (file_exists(release_path(kVersionFile))) move(j, kVersionFile, join_path(kPreviousFolder, kVersionFile));
    move(j, join_path(in.staged, kVersionFile), kVersionFile);
    j.remove = {in_update_folder(kUnpackedFolder), in_update_folder(kStagedPrevious),
                in_update_folder(kReplacedPrevious), in_update_folder(kStagedSaves)};
    j.keep_as = join_path(kPreviousFolder, kPreviousJournal);
    return j;
}

std::wstring commit_failure_text(const Journal& j, const StepFailure& f, uint64_t needed, RoomFor room)
{
    if (is_disk_full(f.code)) return ran_out_of_room(needed, L"putting the release in place", room);
    const JournalStep& s = j.steps[f.step];
    std::wstring unpacked = in_update_folder(kUnpackedFolder) + L"\\";
    if ((f.code == ERROR_FILE_NOT_FOUND || f.code == ERROR_PATH_NOT_FOUND) && s.from.rfind(unpacked, 0) == 0) {
        std::wstring inner = s.from.substr(unpacked.size());
        return changed_after_text(inner.substr(inner.find(L'\\') + 1));
    }
    // the files of the game folder that something holds open, counted now that all is back
    int held = 0;
    for (const JournalStep& m : j.steps) {
        if (m.kind != StepKind::move || m.to.rfind(std::wstring(kPreviousFolder) + L"\\", 0) != 0) continue;
        HANDLE h = CreateFileW(join_path(g_root, m.from).c_str(), DELETE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) held += GetLastError() != ERROR_FILE_NOT_FOUND;
        else CloseHandle(h);
    }
    return not_replaced_text(held > 0 ? held : 1);
}

// --- the check of what went in ---

static bool is_program(const std::wstring& name)
{
    size_t dot = name.find_last_of(L'.');
    if (dot == std::wstring::npos) return false;
    std::wstring ext = name.substr(dot);
    return same_name_ignoring_case(ext, L".exe") || same_name_ignoring_case(ext, L".dll") ||
           same_name_ignoring_case(ext, L".pyd");
}

// Every file the package lists for the release is in place with the package's size, and each
// program file with its CRC-32 too: security software may take a new executable away the
// moment it appears. bad gets the first that is not, as the release names it.
static bool installed_as_packaged(const std::vector<ZipEntry>& entries, const std::wstring& top,
                                  const std::wstring& launcher, std::wstring& bad)
{
    size_t sizes = 0, crcs = 0;
    for (const ZipEntry& e : entries) {
        std::wstring name, rel;
        bool is_dir = false;
        if (!zip_entry_name(e, name) || !safe_relative_path(name, rel, is_dir) || is_dir) continue;
        if (rel.size() <= top.size() + 1 || rel.compare(0, top.size() + 1, top + L"\\") != 0) continue;
        std::wstring inner = rel.substr(top.size() + 1), first = inner.substr(0, inner.find(L'\\'));
        if (is_kept(first) || same_name_ignoring_case(inner, launcher + kStagedLauncher)) continue;  // never put in
        std::wstring path = release_path(inner.c_str());
        if (same_name_ignoring_case(inner, launcher)) path += kStagedLauncher;
        WIN32_FILE_ATTRIBUTE_DATA d;
        bool good = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d) &&
                    !(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                    (((uint64_t)d.nFileSizeHigh << 32) | d.nFileSizeLow) == e.size;
        sizes++;
        if (good && is_program(inner)) {
            uint64_t size = 0;
            uint32_t crc = 0;
            good = file_size_and_crc(path, size, crc) && size == e.size && crc == e.crc;
            crcs++;
        }
        if (!good) {
            bad = inner;
            log_line(L"update: " + path + L" is missing or not as the package has it");
            return false;
        }
    }
    log_line(L"update: " + std::to_wstring(sizes) + L" files in place with their sizes, " + std::to_wstring(crcs) +
             L" program files with their CRC-32");
    return true;
}

// --- the saves put back ---

bool copy_for_swap(const std::wstring& backup, uint32_t& code)
{
    CreateDirectoryW(release_path(kCacheFolder).c_str(), nullptr);
    CreateDirectoryW(update_folder().c_str(), nullptr);
    std::wstring staged = join_path(update_folder(), kStagedSaves);
    remove_folder(staged);
    uint64_t hash = tree_hash(backup, L"");
    // an empty backup copies to an empty folder, which copy_over makes only for what it lists
    CreateDirectoryW(staged.c_str(), nullptr);
    if (copy_over(backup, staged, {}, 0, &code) == 0 && tree_hash(staged, L"") == hash) return true;
    if (code == 0) code = ERROR_GEN_FAILURE;
    remove_folder(staged);
    return false;
}

bool swap_in_saves(const std::wstring& aside, const std::wstring& label, StepFailure& f)
{
    Journal j;
    j.label = label;
    if (dir_exists(release_path(kSavesFolder))) move(j, kSavesFolder, relative(aside));
    move(j, in_update_folder(kStagedSaves), kSavesFolder);
    j.remove = {in_update_folder(kStagedSaves)};
    if (!run_plan(j, f)) return false;
    if (finish_plan(j)) return true;
    f = {j.steps.size(), 0, journal_path()};  // the journal could not be written (its log says why)
    undo_plan(j);
    return false;
}

// The game wrote saves while the release went in. A copy of the backup is made first, then
// the saves as they are now move whole into save-backups and the copy takes their place,
// both by journaled renames: whatever happens, gamedata holds the newer saves or the backup.
static bool put_back_the_backup(const std::wstring& backup, std::wstring& error)
{
    uint32_t code = 0;
    if (!copy_for_swap(backup, code)) {
        log_error(L"update: the backup could not be copied to be put back", code);
        return fail(error, tr(Text::saves_left_text), Package::keep);
    }
    std::wstring aside = unused_name(join_path(release_path(kSaveBackupsFolder), local_time_text() + kBackupChanged));
    StepFailure f;
    if (!swap_in_saves(aside, L"saves put back", f)) return fail(error, tr(Text::saves_left_text), Package::keep);
    log_line(L"update: the saves written during the update are kept in " + aside);
    return fail(error, tr(Text::backup_put_back_text), Package::keep);
}

// --- the whole apply ---

bool apply_package(const std::wstring& tag, const PackageProof& proof, const std::wstring& exe, std::wstring& error)
{
    std::wstring folder = update_folder(), package = download_part(), unpacked = join_path(folder, kUnpackedFolder);
    std::wstring launcher = base_name(exe), gamedata = release_path(kSavesFolder);
    if (file_exists(journal_path())) {
        log_line(L"update: a change is still under way (" + journal_path() + L"); refused");
        return fail(error, tr(Text::last_not_finished_text), Package::keep);
    }

    // --- checks of the package, before anything is unpacked ---
    std::vector<ZipEntry> entries;
    if (!check_package(package, proof, tag, entries, error)) return fail(error, error, Package::drop);

    // --- room for the unpacked release, a copy of the saves and the old launcher, and the spare ---
    uint64_t saves = dir_exists(gamedata) ? tree_bytes(gamedata) : 0;
    WIN32_FILE_ATTRIBUTE_DATA d{};
    uint64_t old_launcher = GetFileAttributesExW(exe.c_str(), GetFileExInfoStandard, &d)
                                ? ((uint64_t)d.nFileSizeHigh << 32) | d.nFileSizeLow
                                : 0;
    uint64_t needed = unpacked_bytes(entries) + saves + old_launcher + kSpareBytes;
    if (!room_for(needed, L"unpacking", error)) return fail(error, error, Package::keep);

    post_status(tr(Text::unpacking_status), true);
    ULONGLONG t0 = GetTickCount64();
    CreateDirectoryW(unpacked.c_str(), nullptr);
    uint32_t code = 0;
    if (!unpack_zip(package, unpacked, &code)) {
        log_error(L"update: unpacking failed", code);
        if (is_disk_full(code)) return fail(error, ran_out_of_room(needed, L"unpacking"), Package::keep);
        return fail(error, tr(Text::not_unpacked_text), Package::drop);
    }
    log_line(L"update: unpacked " + std::to_wstring(entries.size()) + L" entries, " +
             std::to_wstring(unpacked_bytes(entries)) + L" bytes, in " + std::to_wstring(GetTickCount64() - t0) +
             L" ms");
    std::wstring top;
    if (!find_release(unpacked, top)) return fail(error, tr(Text::not_a_release_text), Package::drop);
    PlanInput in;
    in.staged = relative(join_path(unpacked, top));
    in.launcher = launcher;
    const ZipEntry* new_launcher = nullptr;
    for (const ZipEntry& e : entries) {
        std::wstring name;
        if (zip_entry_name(e, name) && (name == top + L"/" + launcher || name == top + L"\\" + launcher))
            new_launcher = &e;
    }
    if (new_launcher && !file_exists(join_path(join_path(unpacked, top), launcher))) new_launcher = nullptr;

    post_status(tr(Text::backing_up_status));
    std::wstring backup;
    uint64_t before = 0;
    if (dir_exists(gamedata) && !back_up_saves(tag, backup, before, needed, error))
        return fail(error, error, Package::keep);

    post_status(tr(Text::copying_status));
    // the running launcher is copied into the previous release; its own name it keeps
    std::wstring previous = join_path(folder, kStagedPrevious);
    remove_folder(previous);
    CreateDirectoryW(previous.c_str(), nullptr);
    if (new_launcher) {
        std::wstring copy = join_path(previous, launcher);
        if (!CopyFileW(exe.c_str(), copy.c_str(), FALSE)) {
            code = GetLastError();
            log_error(L"update: could not copy " + exe + L" into the previous release", code);
            return fail(error,
                        is_disk_full(code) ? ran_out_of_room(needed, L"copying the launcher") : not_replaced_text(1),
                        Package::keep);
        }
        step_taken(copy);
    }
    Journal j = update_plan(tag, in, new_launcher);
    StepFailure f;
    t0 = GetTickCount64();
    if (!run_plan(j, f)) return fail(error, commit_failure_text(j, f, needed), Package::keep);
    log_line(L"update: " + std::to_wstring(j.steps.size()) + L" renames in " + std::to_wstring(GetTickCount64() - t0) +
             L" ms");

    std::wstring bad;
    if (!installed_as_packaged(entries, top, launcher, bad)) {
        undo_plan(j);
        return fail(error, changed_after_text(bad), Package::keep);
    }
    if (!backup.empty() && tree_hash(gamedata, L"") != before) {
        log_line(L"update: the saves changed while the release went in; undoing it");
        undo_plan(j);
        return put_back_the_backup(backup, error);
    }
    if (!finish_plan(j)) {
        undo_plan(j);
        return fail(error, ran_out_of_room(needed, L"finishing the update"), Package::keep);
    }
    forget_download();
    remove_folder(folder);
    log_line(L"update: " + tag + L" is in place; the release it replaced is kept in " + release_path(kPreviousFolder));
    return true;
}

void prepare_update_folder()
{
    remove_folder(update_folder());
    CreateDirectoryW(release_path(kCacheFolder).c_str(), nullptr);
    CreateDirectoryW(update_folder().c_str(), nullptr);
}

// One update thread at a time works in the update folder: a stopped one may still be winding
// down there (closing its request, its part) when the next update begins.
static std::mutex g_update_folder_user;

static void post_download_status(uint64_t worker, const std::wstring& text)
{
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    if (g_upd.worker != worker) return;
    g_upd.status = text;
    g_upd.bytes_done = 0;
    g_upd.bytes_total = 0;
}

static void update_thread(UpdateOrder order)
{
    std::lock_guard<std::mutex> alone(g_update_folder_user);
    uint64_t worker = order.worker;
    if (!worker_current(worker)) return;
    prepare_download_folder(order.url);
    std::wstring downloading = tr(Text::downloading_status, {{L"tag", order.tag}});
    post_download_status(worker, downloading);

    std::wstring host, path, error;
    if (!split_url(order.url, host, path)) return update_fail(tr(Text::no_package_in_release_text), worker);
    PackageProof proof;
    proof.digest = order.digest;
    if (!g_update_keys.empty()) {
        // fetched first: a release the build cannot trust is not worth its download
        if (order.signature_url.empty()) {
            log_line(L"update: the release lists no signature for " + order.url);
            return update_fail(tr(Text::not_signed_text), worker);
        }
        if (!fetch_signature(order.signature_url, worker, proof.signature, error)) return update_fail(error, worker);
    }
    DownloadEnd end = download_package(host, path, order.url, downloading, worker, proof.sha256, error);
    if (end == DownloadEnd::stopped) return;  // the record has moved on: nothing to post
    if (end == DownloadEnd::failed) return update_fail(error, worker);
    {
        // from here on the update goes to its end: a Stop that came first still counts
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        if (g_upd.worker != worker) return;
        g_upd.applying = true;
        g_upd.downloading = false;
    }
    if (!apply_package(order.tag, proof, exe_path(), error)) return update_fail(error, worker);
    post_success(worker);
}

void post_success(uint64_t worker, const std::wstring& done_text)
{
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    if (g_upd.worker != worker) return;
    g_upd.running = false;
    g_upd.finished = true;
    g_upd.ok = true;
    g_upd.done_text = done_text;
    if (done_text.empty()) g_upd.status = kAppliedStatus;
}

void start_update_thread(const UpdateOrder& order)
{
    start_worker([order] { update_thread(order); });
}
