// Applying a downloaded release to a real game folder: the checks, the backup, the copy past
// the kept names, the launcher swap, the saves check and the retry of an update cut short;
// and the tree helpers under them.
// ctest: release server (a new check asks the service on localhost, whose request log the
// HTTP tests count)
#include "support.h"
#include "zip_writer.h"
#include "update/apply.h"
#include "update/update.h"
#include "shell/shell.h"
#include "install/install.h"
#include <gtest/gtest.h>
#include <winioctl.h>
#include <cstring>
#include <functional>

static const char* const kNotRelease = "The downloaded package is not a DuskCellforge release.";

// A game folder with an installed 0.0.7, a launcher and saves.
class update_apply : public ::testing::Test {
  protected:
    TempDir root;
    std::wstring exe = root / L"DuskLauncher.exe";
    std::wstring error;

    void SetUp() override
    {
        reset_launcher_state();
        use_root(root.path());
        write_file(exe, "old launcher");
        write_file(root / L"version.txt", "0.0.7");
        write_file(root / L"tools\\install.py", "old installer");
        write_file(root / L"config.ini", "[user]\r\nres=1080\r\n");
        write_file(root / L"launcher.ini", "[launcher]\r\nuser=1\r\n");
        write_file(root / L"only-here.txt", "the old release had this");
        write_file(root / L"gamedata\\slot1.sav", "slot one");
        write_file(root / L"gamedata\\sub\\slot2.sav", "slot two");
    }

    static std::vector<ZipItem> release(const std::string& top = "DuskCellforge-0.0.8")
    {
        std::string t = top + "/";
        return {{t, ""},
                {t + "DuskLauncher.exe", "new launcher"},
                {t + "version.txt", "0.0.8"},
                {t + "tools/install.py", "new installer"},
                {t + "python/python.exe", "interpreter"},
                {t + "python/lib/a.py", "a"},
                {t + "python/lib/b.py", "b"},
                {t + "python/lib/c.py", "c"},
                {t + "gamedata/slot1.sav", "release save"},
                {t + "CONFIG.INI", "[release]\r\n"},
                {t + "Launcher.ini", "[release]\r\n"},
                {t + "cache/junk.txt", "junk"},
                {t + "docs/config.ini", "deeper config"},
                {t + "docs/gamedata/readme.txt", "deeper gamedata"}};
    }
    void put_package(const std::vector<ZipItem>& items)
    {
        write_file(update_folder() + L"\\release.zip", make_zip(items));
    }
    bool apply(const std::wstring& digest = L"") { return apply_package(L"v0.0.8", digest, exe, error); }

    // The game folder is still the old release, saves and launcher included.
    void expect_unchanged()
    {
        EXPECT_EQ(read_file(root / L"version.txt"), "0.0.7");
        EXPECT_EQ(read_file(exe), "old launcher");
        EXPECT_FALSE(file_exists(exe + L".old"));
        EXPECT_EQ(read_file(root / L"tools\\install.py"), "old installer");
        EXPECT_EQ(read_file(root / L"gamedata\\slot1.sav"), "slot one");
        EXPECT_FALSE(file_exists(root / L"python\\python.exe"));
    }
    std::wstring only_backup()
    {
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW((root / L"save-backups\\*_before_v0.0.8").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) return L"";
        FindClose(h);
        return root / (L"save-backups\\" + std::wstring(fd.cFileName));
    }
};

TEST_F(update_apply, a_release_is_copied_over_the_game_folder_past_the_kept_names)
{
    put_package(release());
    ASSERT_TRUE(apply()) << narrow(error);
    EXPECT_EQ(read_file(root / L"version.txt"), "0.0.8");
    EXPECT_EQ(read_file(root / L"tools\\install.py"), "new installer");
    EXPECT_EQ(read_file(root / L"python\\lib\\c.py"), "c");
    EXPECT_EQ(read_file(exe), "new launcher");
    EXPECT_EQ(read_file(exe + L".old"), "old launcher");
    EXPECT_FALSE(file_exists(exe + L".new"));

    // kept names compare without case at the top, and are copied deeper down
    EXPECT_EQ(read_file(root / L"gamedata\\slot1.sav"), "slot one");
    EXPECT_EQ(read_file(root / L"config.ini"), "[user]\r\nres=1080\r\n");
    EXPECT_EQ(read_file(root / L"launcher.ini"), "[launcher]\r\nuser=1\r\n");
    EXPECT_FALSE(file_exists(root / L"cache\\junk.txt"));
    EXPECT_EQ(read_file(root / L"docs\\config.ini"), "deeper config");
    EXPECT_EQ(read_file(root / L"docs\\gamedata\\readme.txt"), "deeper gamedata");

    EXPECT_EQ(read_file(root / L"only-here.txt"), "the old release had this");
    std::wstring backup = only_backup();
    ASSERT_FALSE(backup.empty());
    EXPECT_EQ(read_file(backup + L"\\slot1.sav"), "slot one");
    EXPECT_EQ(read_file(backup + L"\\sub\\slot2.sav"), "slot two");
    EXPECT_FALSE(dir_exists(update_folder()));
}

TEST_F(update_apply, a_package_that_is_not_a_release_changes_nothing)
{
    auto without = [](std::vector<ZipItem> items, const std::string& name) {
        std::vector<ZipItem> kept;
        for (auto& it : items)
            if (it.name != "DuskCellforge-0.0.8/" + name) kept.push_back(it);
        return kept;
    };
    std::vector<ZipItem> version_is_a_folder = without(release(), "version.txt");
    version_is_a_folder.push_back({"DuskCellforge-0.0.8/version.txt/", ""});
    const std::vector<std::vector<ZipItem>> packages = {
        release("OtherGame-0.0.8"),        release("duskcell-0.0.8"), without(release(), "tools/install.py"),
        without(release(), "version.txt"), version_is_a_folder,       {{"DuskLauncher.exe", "a loose file"}},
    };
    for (size_t i = 0; i < packages.size(); i++) {
        remove_folder(update_folder());
        put_package(packages[i]);
        EXPECT_FALSE(apply()) << i;
        EXPECT_EQ(narrow(error), kNotRelease) << i;
        expect_unchanged();
    }
    EXPECT_FALSE(dir_exists(root / L"save-backups"));
}

TEST_F(update_apply, an_entry_outside_the_unpack_folder_fails_and_writes_nothing_outside_it)
{
    for (const char* evil : {"DuskCellforge-0.0.8/../../../evil.txt", "../../evil.txt", "..\\..\\evil.txt"}) {
        remove_folder(update_folder());
        std::vector<ZipItem> items = release();
        items.push_back({evil, "evil"});
        put_package(items);
        EXPECT_FALSE(apply());
        EXPECT_EQ(narrow(error), "The downloaded package could not be unpacked.");
        EXPECT_FALSE(file_exists(root / L"evil.txt"));
        EXPECT_FALSE(file_exists(root / L"cache\\evil.txt"));
        expect_unchanged();
    }
}

TEST_F(update_apply, a_package_whose_checksum_does_not_match_changes_nothing)
{
    put_package(release());
    EXPECT_FALSE(apply(L"sha256:" + std::wstring(64, L'0')));
    EXPECT_EQ(narrow(error), "The downloaded package is damaged (its checksum does not match). Try again.");
    expect_unchanged();
    EXPECT_FALSE(dir_exists(update_folder() + L"\\x"));
    EXPECT_FALSE(dir_exists(root / L"save-backups"));
}

TEST_F(update_apply, a_package_with_the_listed_checksum_is_applied_whatever_the_case_of_its_hex)
{
    put_package(release());
    std::string hex = file_sha256(update_folder() + L"\\release.zip");
    ASSERT_EQ(hex.size(), 64u);
    std::wstring upper;
    for (char c : hex) upper += (wchar_t)toupper((unsigned char)c);
    EXPECT_TRUE(apply(L"sha256:" + upper)) << narrow(error);
    EXPECT_EQ(read_file(root / L"version.txt"), "0.0.8");
}

TEST(sha256, a_file_hashes_to_the_published_value)
{
    TempDir dir;
    write_file(dir / L"abc", "abc");
    EXPECT_EQ(file_sha256(dir / L"abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    write_file(dir / L"empty", "");
    EXPECT_EQ(file_sha256(dir / L"empty"), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(file_sha256(dir / L"missing"), "");
    EXPECT_FALSE(package_matches_digest(dir / L"missing", L"sha256:e3b0"));
}

TEST_F(update_apply, without_saves_no_backup_is_made_and_the_update_completes)
{
    remove_tree(root / L"gamedata");
    put_package(release());
    ASSERT_TRUE(apply()) << narrow(error);
    EXPECT_FALSE(dir_exists(root / L"save-backups"));
    EXPECT_FALSE(dir_exists(root / L"gamedata"));
    EXPECT_EQ(read_file(root / L"version.txt"), "0.0.8");
}

static std::wstring g_save_to_touch;

// The game writes slot1.sav while the release's files go in (once c.py is copied).
static void game_writes_a_save_during_the_copy()
{
    g_save_to_touch = g_root + L"\\gamedata\\slot1.sav";
    g_after_copy = [](const std::wstring& dst) {
        if (base_name(dst) == L"c.py") write_file(g_save_to_touch, "written by the running game");
    };
}

static const char* const kSavesChanged =
    "Your saves changed during the update, so the backup was put back. Try again. Your newer saves are kept in "
    "save-backups.";

TEST_F(update_apply, a_save_written_during_the_copy_is_kept_aside_the_backup_goes_back_and_the_retry_completes)
{
    game_writes_a_save_during_the_copy();
    put_package(release());
    EXPECT_FALSE(apply());
    EXPECT_EQ(narrow(error), kSavesChanged);
    EXPECT_EQ(read_file(root / L"gamedata\\slot1.sav"), "slot one");
    EXPECT_EQ(read_file(root / L"gamedata\\sub\\slot2.sav"), "slot two");
    EXPECT_EQ(read_file(root / L"version.txt"), "0.0.7") << "so the next check offers the release again";
    ASSERT_FALSE(only_backup().empty());
    EXPECT_EQ(read_file(only_backup() + L"\\slot1.sav"), "slot one");

    // both versions of the save are on disk
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((root / L"save-backups\\*_changed_during_update").c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FindClose(h);
    std::wstring newer = root / (L"save-backups\\" + std::wstring(fd.cFileName));
    EXPECT_EQ(read_file(newer + L"\\slot1.sav"), "written by the running game");
    EXPECT_EQ(read_file(newer + L"\\sub\\slot2.sav"), "slot two");

    g_after_copy = nullptr;
    prepare_update_folder();
    put_package(release());
    ASSERT_TRUE(apply()) << narrow(error);
    EXPECT_EQ(read_file(root / L"version.txt"), "0.0.8");
    EXPECT_EQ(read_file(root / L"gamedata\\slot1.sav"), "slot one");
    EXPECT_EQ(read_file(newer + L"\\slot1.sav"), "written by the running game");
}

// Folders named as the next seconds' "changed during the update" folders, so that the saves
// cannot be moved there and are copied instead (as on Windows while the game holds a save open).
static void take_the_next_aside_names(const std::wstring& root, const std::string& stray)
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    FILETIME ft;
    SystemTimeToFileTime(&t, &ft);
    ULARGE_INTEGER at{{ft.dwLowDateTime, ft.dwHighDateTime}};
    for (int s = 0; s < 30; s++) {
        ULARGE_INTEGER then = at;
        then.QuadPart += (ULONGLONG)s * 10000000ull;
        FILETIME tf{then.LowPart, then.HighPart};
        SYSTEMTIME st;
        FileTimeToSystemTime(&tf, &st);
        wchar_t name[80];
        swprintf(name, 80, L"%04d-%02d-%02d_%02d%02d%02d_changed_during_update", st.wYear, st.wMonth, st.wDay, st.wHour,
                 st.wMinute, st.wSecond);
        std::wstring dir = root + L"\\save-backups\\" + name;
        make_dirs(dir);
        if (!stray.empty()) write_file(dir + L"\\stray.txt", stray);
    }
}

TEST_F(update_apply, saves_that_cannot_be_moved_aside_are_copied_aside_before_the_backup_goes_back)
{
    take_the_next_aside_names(root.path(), "");
    game_writes_a_save_during_the_copy();
    put_package(release());
    EXPECT_FALSE(apply());
    EXPECT_EQ(narrow(error), kSavesChanged);
    EXPECT_EQ(read_file(root / L"gamedata\\slot1.sav"), "slot one");
    EXPECT_EQ(read_file(root / L"version.txt"), "0.0.7");
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((root / L"save-backups\\*_changed_during_update").c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    int with_the_save = 0;
    do {
        std::wstring dir = root / (L"save-backups\\" + std::wstring(fd.cFileName));
        with_the_save += read_file(dir + L"\\slot1.sav") == "written by the running game";
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    EXPECT_EQ(with_the_save, 1);
}

TEST_F(update_apply, saves_that_cannot_be_put_aside_whole_stay_as_they_are)
{
    // every name it could use already holds something else, so no aside copy equals the saves
    take_the_next_aside_names(root.path(), "something else");
    game_writes_a_save_during_the_copy();
    put_package(release());
    EXPECT_FALSE(apply());
    EXPECT_EQ(narrow(error), "Your saves changed during the update, so they were left as they are. Try again.");
    EXPECT_EQ(read_file(root / L"gamedata\\slot1.sav"), "written by the running game");
    EXPECT_EQ(read_file(root / L"gamedata\\sub\\slot2.sav"), "slot two");
    EXPECT_EQ(read_file(root / L"version.txt"), "0.0.7");
}

static bool g_touched_once;

TEST_F(update_apply, a_save_written_during_the_backup_stops_the_update_before_anything_changes)
{
    g_touched_once = false;
    g_save_to_touch = root.path();
    // the game rewrites both saves right after the backup's first file is copied, so the
    // backup holds one old save and one new one
    g_after_copy = [](const std::wstring& dst) {
        if (g_touched_once || dst.find(L"\\save-backups\\") == std::wstring::npos) return;
        g_touched_once = true;
        write_file(g_save_to_touch + L"\\gamedata\\slot1.sav", "newer one");
        write_file(g_save_to_touch + L"\\gamedata\\sub\\slot2.sav", "newer two");
    };
    put_package(release());
    EXPECT_FALSE(apply());
    EXPECT_EQ(narrow(error), "Your saves could not be backed up, so nothing was changed.");
    EXPECT_EQ(read_file(root / L"gamedata\\slot1.sav"), "newer one");
    EXPECT_EQ(read_file(root / L"gamedata\\sub\\slot2.sav"), "newer two");
    EXPECT_EQ(read_file(root / L"version.txt"), "0.0.7");
    EXPECT_EQ(read_file(exe), "old launcher");
    EXPECT_FALSE(file_exists(root / L"python\\python.exe"));

    g_after_copy = nullptr;
    prepare_update_folder();
    put_package(release());
    ASSERT_TRUE(apply()) << narrow(error);
    EXPECT_EQ(read_file(root / L"version.txt"), "0.0.8");
    EXPECT_EQ(read_file(root / L"gamedata\\slot1.sav"), "newer one");
    EXPECT_EQ(read_file(only_backup() + L"\\sub\\slot2.sav"), "newer two");
}

TEST_F(update_apply, the_backup_folder_takes_the_safe_form_of_the_tag)
{
    put_package(release());
    ASSERT_TRUE(apply_package(L"release/v0.0.8:rc*1", L"", exe, error)) << narrow(error);
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((root / L"save-backups\\*").c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<std::wstring> names;
    do {
        if (fd.cFileName[0] != L'.') names.push_back(fd.cFileName);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].find(L"_before_release_v0.0.8_rc_1"), 17u) << narrow(names[0]);  // after the time
    EXPECT_EQ(names[0].size(), 17u + 27u);
}

TEST_F(update_apply, the_status_line_shows_the_release_own_tag)
{
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        g_upd.finished = false;
        g_upd.status.clear();
    }
    // no package URL: the thread posts its first status, then fails
    start_update_thread(L"", L"release/v1:2", L"");
    bool finished = false;
    for (int i = 0; i < 500 && !finished; i++) {
        {
            std::lock_guard<std::mutex> lock(g_upd.mutex);
            finished = g_upd.finished;
        }
        if (!finished) Sleep(10);
    }
    ASSERT_TRUE(finished);
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    EXPECT_EQ(g_upd.status, L"Downloading release/v1:2");
    EXPECT_EQ(g_upd.error, L"The release has no Windows package.");
}

static HANDLE lock_file(const std::wstring& path)
{
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

TEST_F(update_apply, files_held_open_are_counted_and_the_rest_is_copied)
{
    std::vector<HANDLE> held;
    for (const wchar_t* rel : {L"python\\lib\\a.py", L"python\\lib\\b.py", L"tools\\install.py"}) {
        write_file(root / rel, "in use");
        held.push_back(lock_file(root / rel));
        ASSERT_NE(held.back(), INVALID_HANDLE_VALUE);
    }
    put_package(release());
    EXPECT_FALSE(apply());
    for (HANDLE h : held) CloseHandle(h);
    EXPECT_EQ(narrow(error), "3 files could not be replaced. Close the game and try again.");
    EXPECT_EQ(read_file(root / L"python\\lib\\a.py"), "in use");
    EXPECT_EQ(read_file(root / L"python\\lib\\c.py"), "c");
    EXPECT_EQ(read_file(exe), "new launcher");
    EXPECT_EQ(read_file(exe + L".old"), "old launcher");
}

TEST_F(update_apply, saves_that_cannot_be_read_stop_the_update_before_anything_changes)
{
    HANDLE held = lock_file(root / L"gamedata\\slot1.sav");
    put_package(release());
    EXPECT_FALSE(apply());
    CloseHandle(held);
    EXPECT_EQ(narrow(error), "Your saves could not be backed up, so nothing was changed.");
    expect_unchanged();
}

TEST_F(update_apply, a_release_without_a_launcher_leaves_the_old_one_in_place)
{
    std::vector<ZipItem> items;
    for (auto& it : release())
        if (it.name.find("DuskLauncher.exe") == std::string::npos) items.push_back(it);
    put_package(items);
    ASSERT_TRUE(apply()) << narrow(error);
    EXPECT_EQ(read_file(exe), "old launcher");
    EXPECT_FALSE(file_exists(exe + L".old"));
    EXPECT_EQ(read_file(root / L"version.txt"), "0.0.8");
}

static std::wstring g_launcher;
static std::vector<std::string> g_launcher_seen;

TEST_F(update_apply, the_new_launcher_is_in_place_before_anything_else_is_copied)
{
    g_launcher = exe;
    g_launcher_seen.clear();
    g_after_copy = [](const std::wstring& dst) {
        if (dst.find(L"save-backups") == std::wstring::npos) g_launcher_seen.push_back(read_file(g_launcher));
    };
    put_package(release());
    ASSERT_TRUE(apply()) << narrow(error);
    ASSERT_GT(g_launcher_seen.size(), 5u);
    for (const std::string& seen : g_launcher_seen) EXPECT_EQ(seen, "new launcher");
}

// ---- an update cut short is tried again ----
// The folder keeps its old version.txt until every other file is in, so the next check
// still offers the release.

static std::vector<ZipItem> release_with_assets(bool with_b)
{
    const std::string t = "DuskCellforge-0.0.8/";
    std::vector<ZipItem> items = {{t + "DuskLauncher.exe", "new launcher"}, {t + "assets/a.pak", "new a"}};
    if (with_b) items.push_back({t + "assets/b.pak", "new b"});
    items.push_back({t + "tools/install.py", "new installer"});
    items.push_back({t + "version.txt", "0.0.8"});
    return items;
}

TEST_F(update_apply, files_that_could_not_be_replaced_keep_the_old_version_and_the_retry_completes)
{
    write_file(root / L"assets\\a.pak", "old a");
    // the game holds one of its files open, as it does while the launcher is its settings screen
    HANDLE held = CreateFileW((root / L"assets\\a.pak").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    prepare_update_folder();
    put_package(release_with_assets(true));
    EXPECT_FALSE(apply());
    CloseHandle(held);
    EXPECT_EQ(narrow(error), "1 files could not be replaced. Close the game and try again.");
    EXPECT_EQ(read_file(root / L"version.txt"), "0.0.7");
    EXPECT_EQ(version_text(), L"v0.0.7") << "so the next check offers v0.0.8 again";
    EXPECT_EQ(read_file(root / L"assets\\b.pak"), "new b");

    // the game closed: the same release goes in whole
    prepare_update_folder();
    put_package(release_with_assets(true));
    error.clear();
    EXPECT_TRUE(apply()) << narrow(error);
    EXPECT_EQ(read_file(root / L"version.txt"), "0.0.8");
    EXPECT_EQ(read_file(root / L"assets\\a.pak"), "new a");
    EXPECT_EQ(read_file(root / L"gamedata\\slot1.sav"), "slot one");
}

TEST_F(update_apply, saves_changed_during_the_copy_keep_the_old_version_and_the_retry_completes)
{
    g_save_to_touch = root / L"gamedata\\slot2.sav";
    g_after_copy = [](const std::wstring& dst) {
        if (base_name(dst) == L"a.pak") write_file(g_save_to_touch, "a new save");
    };
    prepare_update_folder();
    put_package(release_with_assets(false));
    EXPECT_FALSE(apply());
    g_after_copy = nullptr;
    EXPECT_EQ(narrow(error), kSavesChanged);
    EXPECT_EQ(version_text(), L"v0.0.7") << "so the next check offers v0.0.8 again";

    prepare_update_folder();
    put_package(release_with_assets(false));
    error.clear();
    EXPECT_TRUE(apply()) << narrow(error);
    EXPECT_EQ(version_text(), L"v0.0.8");
}

// ---- the tree helpers ----

TEST(tree_hash, a_missing_and_an_empty_folder_give_the_offset_basis)
{
    TempDir dir;
    make_dirs(dir / L"empty");
    EXPECT_EQ(tree_hash(dir / L"missing", L""), 14695981039346656037ull);
    EXPECT_EQ(tree_hash(dir / L"empty", L""), 14695981039346656037ull);
}

TEST(tree_hash, names_nesting_and_contents_all_count)
{
    TempDir dir;
    std::wstring t = dir / L"t";
    write_file(t + L"\\d\\b", "yz");
    write_file(t + L"\\a", "x");
    // FNV-1a 64 over "/a", 'x', then the folder's own hash of "/d/b", "yz"
    EXPECT_EQ(tree_hash(t, L""), 10917278247664630768ull);

    uint64_t base = tree_hash(t, L"");
    write_file(dir / L"copy\\a", "x");
    write_file(dir / L"copy\\d\\b", "yz");
    EXPECT_EQ(tree_hash(dir / L"copy", L""), base);
    write_file(t + L"\\a", "X");
    EXPECT_NE(tree_hash(t, L""), base);
    write_file(t + L"\\a", "x");
    MoveFileW((t + L"\\d\\b").c_str(), (t + L"\\d\\c").c_str());
    EXPECT_NE(tree_hash(t, L""), base);
}

TEST(remove_folder, removes_a_tree_with_read_only_files)
{
    TempDir dir;
    std::wstring t = dir / L"t";
    write_file(t + L"\\a\\b\\c.txt", "c");
    write_file(t + L"\\ro.txt", "r");
    SetFileAttributesW((t + L"\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    remove_folder(t);
    EXPECT_FALSE(dir_exists(t));
    remove_folder(dir / L"missing");  // nothing to do, nothing happens
}

// The reparse data of a junction: the target as an NT path, then as it is shown.
struct JunctionData {
    DWORD tag;
    WORD length, reserved;
    WORD name_at, name_bytes, shown_at, shown_bytes;
    wchar_t paths[1024];
};

// A junction at link (an empty folder made here) to the folder target; false where the
// file system cannot make one.
static bool make_junction(const std::wstring& link, const std::wstring& target)
{
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    std::wstring name = L"\\??\\" + target;
    JunctionData d = {};
    d.tag = IO_REPARSE_TAG_MOUNT_POINT;
    d.name_bytes = (WORD)(name.size() * sizeof(wchar_t));
    d.shown_at = (WORD)(d.name_bytes + sizeof(wchar_t));
    d.shown_bytes = (WORD)(target.size() * sizeof(wchar_t));
    memcpy(d.paths, name.c_str(), d.name_bytes);
    memcpy(reinterpret_cast<char*>(d.paths) + d.shown_at, target.c_str(), d.shown_bytes);
    d.length = (WORD)(8 + d.shown_at + d.shown_bytes + sizeof(wchar_t));
    HANDLE h = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    DWORD got = 0;
    bool ok = h != INVALID_HANDLE_VALUE &&
              DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, &d, 8 + d.length, nullptr, 0, &got, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (!ok) RemoveDirectoryW(link.c_str());
    return ok;
}

// Wine 8 makes no junction (FSCTL_SET_REPARSE_POINT is not supported there) and no symbolic
// link a listing shows, but it shows a unix symbolic link to a folder as a reparse point, and
// it can start a unix program: the system's own ln and rm make and remove such a link.
static bool is_wine()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

static std::string unix_path(const std::wstring& path)
{
    typedef char*(CDECL * UnixNameFn)(const wchar_t*);
    auto unix_name = reinterpret_cast<UnixNameFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* name = unix_name ? unix_name(path.c_str()) : nullptr;
    std::string out = name ? name : "";
    if (name) HeapFree(GetProcessHeap(), 0, name);
    return out;
}

// Runs a unix program under Wine; its end is not told through the handle Wine gives.
static bool run_unix(const wchar_t* program, const std::wstring& arguments)
{
    std::wstring command = std::wstring(program) + L" " + arguments;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW((L"Z:" + std::wstring(program)).c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &si, &pi))
        return false;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

// Waits (bounded) until path exists (or, with gone, no longer does).
static bool wait_for_path(const std::wstring& path, bool gone = false)
{
    for (int i = 0; i < 250; i++) {
        if ((GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) == gone) return true;
        Sleep(20);
    }
    return false;
}

static bool make_unix_link(const std::wstring& link, const std::wstring& target)
{
    if (!is_wine()) return false;
    // the link's own name does not exist yet: its folder is converted and the name added
    std::string from = unix_path(target), to = unix_path(parent_dir(link)) + "/" + narrow(base_name(link));
    if (!run_unix(L"/bin/ln", L"-s \"" + widen(from) + L"\" \"" + widen(to) + L"\"")) return false;
    return wait_for_path(link) && (GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
}

static void remove_unix_link(const std::wstring& link)
{
    if (GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    std::string path = unix_path(parent_dir(link)) + "/" + narrow(base_name(link));
    if (run_unix(L"/bin/rm", L"\"" + widen(path) + L"\"")) wait_for_path(link, true);
}

TEST(remove_folder, a_link_inside_is_removed_without_touching_what_it_points_at)
{
    TempDir dir;
    std::wstring t = dir / L"t", outside = dir / L"outside";
    write_file(outside + L"\\precious.txt", "keep me");
    write_file(outside + L"\\deep\\save.dat", "keep me too");
    write_file(t + L"\\inner.txt", "i");
    write_file(t + L"\\sub\\inner.txt", "i");
    std::wstring link = t + L"\\link";
    // a junction as Windows makes one without privilege; under Wine a unix link
    bool junction = make_junction(link, outside);
    ASSERT_TRUE(junction || make_unix_link(link, outside)) << "no link to a folder could be made here";
    ASSERT_TRUE(GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
    ASSERT_EQ(read_file(link + L"\\precious.txt"), "keep me") << "the link leads to the folder";
    remove_folder(t);
    EXPECT_EQ(read_file(outside + L"\\precious.txt"), "keep me");
    EXPECT_EQ(read_file(outside + L"\\deep\\save.dat"), "keep me too");
    EXPECT_FALSE(file_exists(t + L"\\inner.txt"));
    EXPECT_FALSE(dir_exists(t + L"\\sub"));
    // Wine takes a unix link for the folder it points at and will not remove it (not empty,
    // error 145), so there the link, and the folder holding it, stay behind
    if (junction) { EXPECT_FALSE(dir_exists(t)); }
    remove_unix_link(link);
    remove_folder(t);
    ASSERT_FALSE(dir_exists(t));

    // the folder to remove may itself be a link
    junction = make_junction(t, outside);
    ASSERT_TRUE(junction || make_unix_link(t, outside));
    remove_folder(t);
    if (junction) { EXPECT_EQ(GetFileAttributesW(t.c_str()), INVALID_FILE_ATTRIBUTES); }
    EXPECT_EQ(read_file(outside + L"\\precious.txt"), "keep me");
    EXPECT_EQ(read_file(outside + L"\\deep\\save.dat"), "keep me too");
    remove_unix_link(t);
}

static std::vector<std::pair<std::wstring, std::wstring>> g_status_seen;  // destination, status

TEST_F(update_apply, each_step_posts_its_status_with_the_counters_reset)
{
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        g_upd.bytes_done = g_upd.bytes_total = 1234;
    }
    g_status_seen.clear();
    g_after_copy = [](const std::wstring& dst) {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        g_status_seen.push_back(
            {dst, g_upd.bytes_done == 0 && g_upd.bytes_total == 0 ? g_upd.status : L"counters kept"});
    };
    put_package(release());
    ASSERT_TRUE(apply()) << narrow(error);
    ASSERT_FALSE(g_status_seen.empty());
    for (auto& [dst, status] : g_status_seen) {
        bool backup = dst.find(L"\\save-backups\\") != std::wstring::npos;
        EXPECT_EQ(status, backup ? L"Backing up your saves" : L"Copying the new version") << narrow(dst);
    }
}

static bool g_applying_seen = false;

TEST_F(update_apply, the_update_counts_as_applying_from_the_unpacking_on)
{
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        g_upd.running = true;
        g_upd.applying = false;
    }
    put_package(release());
    EXPECT_FALSE(apply(L"sha256:" + std::wstring(64, L'0'))) << "a damaged package";
    EXPECT_FALSE(update_applying()) << "refused before anything was unpacked";

    g_applying_seen = false;
    g_after_copy = [](const std::wstring&) {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        g_applying_seen = g_upd.applying;
    };
    ASSERT_TRUE(apply()) << narrow(error);
    EXPECT_TRUE(g_applying_seen) << "applying while the release is copied";
    EXPECT_TRUE(update_applying());
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        g_upd.running = false;
    }
    EXPECT_FALSE(update_applying()) << "only while an update runs";
}

// Waits (bounded) for the update worker's news and takes it off the record.
static void wait_for_update_news()
{
    for (int i = 0; i < 1500; i++) {
        {
            std::lock_guard<std::mutex> lock(g_upd.mutex);
            if (g_upd.finished) {
                g_upd.finished = false;
                return;
            }
        }
        Sleep(20);
    }
    ADD_FAILURE() << "the update worker posted nothing";
}

TEST_F(update_apply, a_new_check_or_update_starts_with_the_applying_flag_clear)
{
    for (void (*start)() : {apply_update, check_for_updates}) {
        {
            std::lock_guard<std::mutex> lock(g_upd.mutex);
            g_upd.running = false;
            g_upd.applying = true;  // left by the update before
            g_upd.url.clear();      // the update then fails at once, the check fails to connect
        }
        start();
        {
            std::lock_guard<std::mutex> lock(g_upd.mutex);
            EXPECT_FALSE(g_upd.applying);
        }
        wait_for_update_news();
    }
}
