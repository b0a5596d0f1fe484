// The update thread: download the release package, check it, unpack it, back up the saves,
// copy the release over the game folder past the kept names, and make sure the saves did
// not change meanwhile. It reports only through g_upd.
#include "update/apply.h"
#include "update/update.h"
#include "update/download.h"
#include "shell/shell.h"
#include <windows.h>
#include <winhttp.h>
#include <cwchar>
#include <thread>

const std::vector<std::wstring>& kept_names()
{
    // compared whole and without case, only directly inside the release folder
    static const std::vector<std::wstring> keep = {
        kSavesFolder,        // the user's saves
        kSaveBackupsFolder,  // the backups made by updates
        kDlcFolder,          // added DLC
        kGameFolder,         // the installed game data
        kBuildFolder,        // the built game
        kCacheFolder,        // working files, this update's folder included
        kOutFolder,          // not the launcher's, left as it is
        kConfigIni,          // the game's settings
        kLauncherIni,        // the launcher's settings
    };
    return keep;
}

std::wstring update_folder() { return release_path(kCacheFolder, kUpdateFolder); }

static void post_status(const std::wstring& text, bool applying = false)
{
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    if (applying) g_upd.applying = true;
    g_upd.status = text;
    g_upd.bytes_done = 0;
    g_upd.bytes_total = 0;
}

static std::wstring local_time_text()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    wchar_t buf[64];
    swprintf(buf, 64, L"%04d-%02d-%02d_%02d%02d%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return buf;
}

static bool fail(std::wstring& error, const wchar_t* text)
{
    error = text;
    return false;
}

// The release's own launcher goes in before anything else, through a side name and a rename,
// so that whenever the update is cut off the folder holds a whole launcher that starts: the
// old one until the rename, the new one after it. Returns the failures to count.
static int put_new_launcher_in_place(const std::wstring& release, const std::wstring& exe)
{
    std::wstring name = base_name(exe);
    std::wstring from = join_path(release, name), to = join_path(g_root, name), staged = to + L".new";
    bool brings_one = file_exists(from);
    bool staged_ok = brings_one && CopyFileW(from.c_str(), staged.c_str(), FALSE);

    // the running process keeps its file under the new name, which frees this one
    std::wstring old = exe + L".old";
    DeleteFileW(old.c_str());
    MoveFileW(exe.c_str(), old.c_str());
    if (!brings_one) return 0;
    if (staged_ok && MoveFileExW(staged.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        if (g_after_copy) g_after_copy(to);
        return 0;
    }
    DeleteFileW(staged.c_str());
    return 1;
}

// The game wrote saves while the release went in. They are moved aside whole first, so both
// they and the backup survive, and only then is the backup put back. The old version.txt stays,
// so the next check offers the release again.
static bool put_back_the_backup(const std::wstring& gamedata, const std::wstring& backup, std::wstring& error)
{
    std::wstring newer = join_path(release_path(kSaveBackupsFolder), local_time_text() + L"_changed_during_update");
    bool moved = MoveFileExW(gamedata.c_str(), newer.c_str(), 0) != 0;
    // a folder with a file held open cannot be moved on Windows: copied instead, and the saves
    // stay as they are unless the whole copy made it
    if (!moved && (copy_over(gamedata, newer, {}, 0) > 0 || tree_hash(newer, L"") != tree_hash(gamedata, L"")))
        return fail(error, L"Your saves changed during the update, so they were left as they are. Try again.");
    copy_over(backup, gamedata, {}, 0);
    return fail(error, L"Your saves changed during the update, so the backup was put back. Try again. "
                       L"Your newer saves are kept in save-backups.");
}

bool apply_package(const std::wstring& tag, const std::wstring& digest, const std::wstring& exe, std::wstring& error)
{
    std::wstring folder = update_folder(), package = download_part(), unpacked = join_path(folder, kUnpackedFolder);
    if (!package_matches_digest(package, digest))
        return fail(error, L"The downloaded package is damaged (its checksum does not match). Try again.");

    post_status(L"Unpacking", true);
    CreateDirectoryW(unpacked.c_str(), nullptr);
    if (!unpack_zip(package, unpacked)) return fail(error, L"The downloaded package could not be unpacked.");

    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(join_path(unpacked, L"DuskCellforge-*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return fail(error, L"The downloaded package is not a DuskCellforge release.");
    FindClose(h);
    std::wstring release = join_path(unpacked, fd.cFileName);
    if (!file_exists(installer_script(release)) || !file_exists(join_path(release, kVersionFile)))
        return fail(error, L"The downloaded package is not a DuskCellforge release.");

    post_status(L"Backing up your saves");
    std::wstring gamedata = release_path(kSavesFolder), backup;
    uint64_t before = 0;
    if (dir_exists(gamedata)) {
        CreateDirectoryW(release_path(kSaveBackupsFolder).c_str(), nullptr);
        backup = join_path(release_path(kSaveBackupsFolder), local_time_text() + L"_before_" + path_safe_tag(tag));
        // hashed before the copy and compared with the copy, so a save written while the
        // backup is made cannot slip past both
        before = tree_hash(gamedata, L"");
        if (copy_over(gamedata, backup, {}, 0) > 0 || tree_hash(backup, L"") != before)
            return fail(error, L"Your saves could not be backed up, so nothing was changed.");
    }

    post_status(L"Copying the new version");
    int failures = put_new_launcher_in_place(release, exe);
    std::vector<std::wstring> keep = kept_names();
    keep.push_back(base_name(exe));  // already in place
    keep.push_back(kVersionFile);    // goes in only over a whole copy with the saves unchanged, below
    failures += copy_over(release, g_root, keep, 0);
    if (!file_exists(exe)) MoveFileW((exe + L".old").c_str(), exe.c_str());
    // a copy cut short (files in use, a full disk) keeps the old version.txt, so the next check
    // offers this release again and the retry the message asks for can happen
    if (failures > 0) {
        error = std::to_wstring(failures) + L" files could not be replaced. Close the game and try again.";
        return false;
    }
    if (!backup.empty() && tree_hash(gamedata, L"") != before) return put_back_the_backup(gamedata, backup, error);

    std::wstring version = release_path(kVersionFile);
    if (!CopyFileW(join_path(release, kVersionFile).c_str(), version.c_str(), FALSE))
        return fail(error, L"1 files could not be replaced. Close the game and try again.");
    if (g_after_copy) g_after_copy(version);
    remove_folder(folder);
    return true;
}

// Host and path of the package URL; the download always goes to port 443 over TLS.
static bool split_url(const std::wstring& url, std::wstring& host, std::wstring& path)
{
    wchar_t host_buf[256] = {}, path_buf[2048] = {};
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host_buf;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = path_buf;
    parts.dwUrlPathLength = 2048;
    if (url.empty() || !WinHttpCrackUrl(url.c_str(), (DWORD)url.size(), 0, &parts)) return false;
    host = host_buf;
    path = path_buf;
    return true;
}

void prepare_update_folder()
{
    remove_folder(update_folder());
    CreateDirectoryW(release_path(kCacheFolder).c_str(), nullptr);
    CreateDirectoryW(update_folder().c_str(), nullptr);
}

// The result of a download the user stopped: the panel goes, nothing is said.
static void post_stopped()
{
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    g_upd.running = false;
    g_upd.downloading = false;
    g_upd.finished = true;
    g_upd.ok = false;
    g_upd.stopped = true;
}

static void update_thread(std::wstring url, std::wstring tag, std::wstring digest)
{
    std::wstring folder = update_folder();
    prepare_download_folder(url);
    post_status(L"Downloading " + tag);

    std::wstring host, path, error;
    if (!split_url(url, host, path)) {
        update_fail(L"The release has no Windows package.");
        return;
    }
    DownloadEnd end = download_package(host, path, url, L"Downloading " + tag, error);
    if (end == DownloadEnd::stopped) {
        post_stopped();
        return;
    }
    if (end == DownloadEnd::done) {
        bool stop;
        {
            // from here on the update goes to its end: a Stop that came first still counts
            std::lock_guard<std::mutex> lock(g_upd.mutex);
            stop = g_download_stop;
            g_upd.applying = !stop;
            g_upd.downloading = false;
        }
        if (stop) {
            post_stopped();
            return;
        }
        apply_package(tag, digest, exe_path(), error);
        forget_download();
    }
    if (!error.empty()) {
        update_fail(error);
        return;
    }
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    g_upd.running = false;
    g_upd.finished = true;
    g_upd.ok = true;
    g_upd.status = L"applied";
}

void start_update_thread(const std::wstring& url, const std::wstring& tag, const std::wstring& digest)
{
    g_download_stop = false;
    std::thread(update_thread, url, tag, digest).detach();
}
