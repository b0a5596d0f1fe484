// Applying a downloaded release to a real game folder: the checks, the room on the drive, the
// backup, the journaled renames past the kept names with the previous release kept, the check
// of what went in, the launcher waiting for the restart, the saves put back, the retry of an
// update that failed; and the tree helpers under them.
// ctest: release server (a new check asks the service on localhost, whose request log the
// HTTP tests count)
#include "support.h"
#include "zip_writer.h"
#include "update/apply.h"
#include "update/zip.h"
#include "update/moves.h"
#include "update/update.h"
#include "update/trust.h"
#include "update/sha256.h"
#include "shell/shell.h"
#include "install/install.h"
#include <gtest/gtest.h>
#include <winioctl.h>
#include <cstring>
#include <functional>

// The messages are compared word for word, because for the player they are the sole account of
// what happened to the game folder.
static const char* const kNotRelease = "The downloaded package is not a DuskCellforge release.";
// The two messages about changed saves stand for two outcomes. This one belongs to newer saves
// that could be moved into save-backups, so the backup took their place; the next one to saves
// that could not be moved and were left where they were.
static const char* const kBackupBack =
    "Your saves changed during the update, so the backup was put back. Try again. Your newer saves are kept in "
    "save-backups.";
static const char* const kSavesLeft = "Your saves changed during the update, so they were left as they are. Try again.";

// A game folder with an installed 0.0.7, a launcher and saves.
class update_apply : public ::testing::Test {
  protected:
    // Declared before exe, whose initialiser uses it: members are initialised in the order of
    // their declaration.
    TempDir root;
    std::wstring exe = root / L"DuskLauncher.exe";
    std::wstring error;

    void SetUp() override
    {
        // The state is reset before the root is set, so the paths that hang on the root, such as
        // the journal's and the update folder's, lead into this test's own folder.
        reset_launcher_state();
        use_root(root.path());
        write_file(exe, "old launcher");
        write_file(root / L"version.txt", "0.0.7");
        write_file(root / L"tools\\install.py", "old installer");
        write_file(root / L"python\\lib\\a.py", "old a");
        write_file(root / L"config.ini", "[user]\r\nres=1080\r\n");
        write_file(root / L"launcher.ini", "[launcher]\r\nuser=1\r\n");
        // No release built here contains this file, so it shows what becomes of a file the update
        // does not replace.
        write_file(root / L"only-here.txt", "the old release had this");
        write_file(root / L"gamedata\\slot1.sav", "slot one");
        write_file(root / L"gamedata\\sub\\slot2.sav", "slot two");
    }

    // Builds a release of one folder entry and 15 files; both counts matter, since the test of the
    // free space reckons with 15 files and another test changes the launcher through index 1.
    // Among them are names that must not go in at the top level, two in another case than on disk,
    // and the same names deeper down, where they must.
    static std::vector<ZipItem> release(const std::string& top = "DuskCellforge-0.0.8", const std::string& v = "0.0.8")
    {
        std::string t = top + "/";
        return {{t, ""},
                {t + "DuskLauncher.exe", "new launcher"},
                {t + "version.txt", v},
                {t + "tools/install.py", "new installer"},
                {t + "python/python.exe", "interpreter"},
                {t + "python/x.dll", "a library"},
                {t + "python/lib/a.py", "a"},
                {t + "python/lib/b.py", "b"},
                {t + "python/lib/c.py", "c"},
                {t + "gamedata/slot1.sav", "release save"},
                {t + "CONFIG.INI", "[release]\r\n"},
                {t + "Launcher.ini", "[release]\r\n"},
                {t + "cache/junk.txt", "junk"},
                {t + "previous-release/junk.txt", "junk"},
                {t + "docs/config.ini", "deeper config"},
                {t + "docs/gamedata/readme.txt", "deeper gamedata"}};
    }
    std::wstring package() { return update_folder() + L"\\release.zip"; }
    // The update folder has to exist before the package is written into it. Tests call this again
    // after a refusal, because a refused package is deleted.
    void put_package(const std::vector<ZipItem>& items)
    {
        prepare_update_folder();
        write_file(package(), make_zip(items));
    }
    // What the download would hand over: the listed digest and the release's signature, made
    // with the key the tests' build carries.
    PackageProof proof(const std::wstring& digest = L"") { return {digest, sign_bytes("key1", read_file(package())), ""}; }
    // An empty digest means that none was listed, so only the signature made by proof() vouches
    // for the package. The bytes are read when proof() is called, so the package must be in place
    // by then.
    bool apply(const std::wstring& digest = L"") { return apply_package(L"v0.0.8", proof(digest), exe, error); }

    // The game folder is still the old release, saves and launcher included, with nothing
    // of the update left but a downloaded package.
    void expect_unchanged()
    {
        EXPECT_EQ(read_file(root / L"version.txt"), "0.0.7");
        EXPECT_EQ(read_file(exe), "old launcher");
        // A launcher left waiting beside the old one would mean the undo stopped halfway, as would
        // the release's python.exe or docs folder, neither of which the old release had.
        EXPECT_FALSE(file_exists(exe + L".new"));
        EXPECT_EQ(read_file(root / L"tools\\install.py"), "old installer");
        EXPECT_EQ(read_file(root / L"python\\lib\\a.py"), "old a");
        EXPECT_EQ(read_file(root / L"gamedata\\slot1.sav"), "slot one");
        EXPECT_EQ(read_file(root / L"gamedata\\sub\\slot2.sav"), "slot two");
        EXPECT_FALSE(file_exists(root / L"python\\python.exe"));
        EXPECT_FALSE(dir_exists(root / L"docs"));
        EXPECT_FALSE(dir_exists(root / L"previous-release"));
        // A journal still on disk would make the next start believe a change is unfinished; x
        // holds the unpacked files and previous the replaced ones while the update runs.
        EXPECT_FALSE(file_exists(journal_path()));
        EXPECT_FALSE(dir_exists(update_folder() + L"\\x"));
        EXPECT_FALSE(dir_exists(update_folder() + L"\\previous"));
    }
    // Refused with text before anything was unpacked or backed up, the package not kept.
    void expect_refused_before_unpacking(const std::string& text)
    {
        EXPECT_EQ(narrow(error), text);
        expect_unchanged();
        EXPECT_FALSE(file_exists(package())) << "a refused package is not kept for a retry";
        // The backup is made after the checks of the package, so a refusal must not leave a folder
        // of saves behind.
        EXPECT_FALSE(dir_exists(root / L"save-backups"));
    }
    // The new release is in place, its launcher waiting beside the old one.
    void expect_new_release()
    {
        EXPECT_EQ(read_file(root / L"version.txt"), "0.0.8");
        EXPECT_EQ(read_file(root / L"tools\\install.py"), "new installer");
        EXPECT_EQ(read_file(root / L"python\\lib\\a.py"), "a");
        EXPECT_EQ(read_file(root / L"python\\lib\\c.py"), "c");
        // A running program's file cannot be overwritten on Windows, so the new launcher waits
        // under the name with .new until the restart. Right after an update the folder is
        // therefore new except for the launcher.
        EXPECT_EQ(read_file(exe), "old launcher");
        EXPECT_EQ(read_file(exe + L".new"), "new launcher");
        // The release has a slot1.sav of its own with other contents; the player's must survive
        // it.
        EXPECT_EQ(read_file(root / L"gamedata\\slot1.sav"), "slot one");
    }
    std::vector<std::wstring> backups(const std::wstring& pattern = L"*")
    {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW((root / (L"save-backups\\" + pattern)).c_str(), &fd);
        // A missing save-backups folder gives an empty list, so callers can use the same call to
        // show that no backup was made.
        if (h == INVALID_HANDLE_VALUE) return names;
        do {
            // The entries for the folder itself and its parent are skipped along with any other
            // name that starts with a dot.
            if (fd.cFileName[0] != L'.') names.push_back(root / (L"save-backups\\" + std::wstring(fd.cFileName)));
        } while (FindNextFileW(h, &fd));
        FindClose(h);
        return names;
    }
    // Gives an empty string both for no backup and for more than one, so a test that asks for a
    // path also checks that exactly one was made.
    std::wstring only_backup()
    {
        std::vector<std::wstring> found = backups(L"*_before_v0.0.8");
        return found.size() == 1 ? found[0] : L"";
    }
};

TEST_F(update_apply, a_release_goes_in_past_the_kept_names_and_the_files_it_replaces_are_kept)
{
    put_package(release());
    ASSERT_TRUE(apply()) << narrow(error);
    expect_new_release();

    // kept names compare without case at the top, and go in deeper down
    EXPECT_EQ(read_file(root / L"config.ini"), "[user]\r\nres=1080\r\n");
    EXPECT_EQ(read_file(root / L"launcher.ini"), "[launcher]\r\nuser=1\r\n");
    // cache and previous-release are the launcher's own folders; files for them in a package are
    // unpacked but not put in place.
    EXPECT_FALSE(file_exists(root / L"cache\\junk.txt"));
    EXPECT_FALSE(file_exists(root / L"previous-release\\junk.txt"));
    EXPECT_EQ(read_file(root / L"docs\\config.ini"), "deeper config");
    EXPECT_EQ(read_file(root / L"docs\\gamedata\\readme.txt"), "deeper gamedata");
    EXPECT_EQ(read_file(root / L"only-here.txt"), "the old release had this");

    // the previous release: the files replaced, the running launcher's copy, its version
    EXPECT_EQ(read_file(root / L"previous-release\\version.txt"), "0.0.7");
    EXPECT_EQ(read_file(root / L"previous-release\\tools\\install.py"), "old installer");
    EXPECT_EQ(read_file(root / L"previous-release\\python\\lib\\a.py"), "old a");
    EXPECT_EQ(read_file(root / L"previous-release\\DuskLauncher.exe"), "old launcher");
    // Going back needs just the files that were replaced. A file the update did not touch is still
    // in the game folder and is not copied.
    EXPECT_FALSE(file_exists(root / L"previous-release\\only-here.txt"));
    EXPECT_EQ(previous_version_text(), L"v0.0.7");

    std::wstring backup = only_backup();
    ASSERT_FALSE(backup.empty());
    EXPECT_EQ(read_file(backup + L"\\slot1.sav"), "slot one");
    EXPECT_EQ(read_file(backup + L"\\sub\\slot2.sav"), "slot two");
    EXPECT_EQ(backups().size(), 1u);
    // A successful update clears its folder together with the package; after a failure that may be
    // tried again the package stays.
    EXPECT_FALSE(dir_exists(update_folder()));

    // the next start hands over to the waiting launcher, which takes the name
    std::wstring staged = settle_changes_at_start(exe);
    // The start returns the path of the launcher to hand over to, or an empty string when nothing
    // waits.
    EXPECT_EQ(staged, exe + L".new");
    finish_launcher_swap(staged);  // what the staged launcher does, started with --finish-update
    EXPECT_EQ(read_file(exe), "new launcher");
    EXPECT_FALSE(file_exists(exe + L".new"));
    EXPECT_FALSE(file_exists(journal_path()));
    // The finished journal moves from its working place into previous-release, in the state done,
    // so a later start does not take it for something to settle.
    Journal kept;
    EXPECT_TRUE(read_journal(read_file(root / L"previous-release\\update.journal"), kept));
    EXPECT_EQ(kept.state, JournalState::done);
    EXPECT_EQ(settle_changes_at_start(exe), L"") << "nothing more to do";
}

TEST_F(update_apply, the_previous_release_is_the_latest_one_only)
{
    put_package(release());
    ASSERT_TRUE(apply()) << narrow(error);
    // The first update has to be brought to its end, launcher included, because a second one is
    // refused while a journal is still waiting.
    finish_launcher_swap(settle_changes_at_start(exe));
    std::vector<ZipItem> next = release("DuskCellforge-0.0.9", "0.0.9");
    // Index 1 is the launcher in the list that release() builds.
    next[1].data = "newer launcher";
    put_package(next);
    ASSERT_TRUE(apply_package(L"v0.0.9", proof(), exe, error)) << narrow(error);
    EXPECT_EQ(read_file(root / L"version.txt"), "0.0.9");
    EXPECT_EQ(previous_version_text(), L"v0.0.8");
    EXPECT_EQ(read_file(root / L"previous-release\\tools\\install.py"), "new installer");
    // The copy is the launcher of 0.0.8, which ran when 0.0.9 went in. Had the older folder been
    // kept and added to, the launcher of 0.0.7 would be found here.
    EXPECT_EQ(read_file(root / L"previous-release\\DuskLauncher.exe"), "new launcher");
    EXPECT_FALSE(file_exists(root / L"previous-release\\update.journal")) << "this update's goes there at the restart";
    EXPECT_FALSE(dir_exists(update_folder()));
}

TEST_F(update_apply, a_package_that_is_not_a_release_changes_nothing)
{
    // Matches the full entry name under the top folder, so taking out version.txt does not take
    // out a file whose name merely ends the same way.
    auto without = [](std::vector<ZipItem> items, const std::string& name) {
        std::vector<ZipItem> kept;
        for (auto& it : items)
            if (it.name != "DuskCellforge-0.0.8/" + name) kept.push_back(it);
        return kept;
    };
    // The name is there but as a folder, which a check for the mere presence of the name would let
    // through.
    std::vector<ZipItem> version_is_a_folder = without(release(), "version.txt");
    version_is_a_folder.push_back({"DuskCellforge-0.0.8/version.txt/", ""});
    std::vector<ZipItem> two_tops = release();
    for (ZipItem& it : release("DuskCellforge-0.0.6")) two_tops.push_back(it);
    // Every package breaks one condition: another name for the top folder, a name cut short, a
    // needed file missing, a folder in place of the version file, a file with no folder around it,
    // and two top folders at once.
    const std::vector<std::vector<ZipItem>> packages = {
        release("OtherGame-0.0.8"),
        release("duskcell-0.0.8"),
        without(release(), "tools/install.py"),
        without(release(), "version.txt"),
        version_is_a_folder,
        {{"DuskLauncher.exe", "a loose file"}},
        two_tops,
    };
    for (size_t i = 0; i < packages.size(); i++) {
        put_package(packages[i]);
        EXPECT_FALSE(apply()) << i;
        EXPECT_EQ(narrow(error), kNotRelease) << i;
        expect_unchanged();
        EXPECT_FALSE(file_exists(package())) << "a package that is no release is not kept";
    }
    EXPECT_FALSE(dir_exists(root / L"save-backups"));
}

TEST_F(update_apply, an_entry_outside_the_unpack_folder_fails_and_writes_nothing_outside_it)
{
    for (const char* evil : {"DuskCellforge-0.0.8/../../../evil.txt", "../../evil.txt", "..\\..\\evil.txt"}) {
        std::vector<ZipItem> items = release();
        items.push_back({evil, "evil"});
        put_package(items);
        EXPECT_FALSE(apply());
        EXPECT_EQ(narrow(error), "The downloaded package could not be unpacked.");
        EXPECT_FALSE(file_exists(root / L"evil.txt"));
        // This is where all three paths would land if they were followed; the game folder itself
        // is looked at as well.
        EXPECT_FALSE(file_exists(root / L"cache\\evil.txt"));
        expect_unchanged();
    }
}

TEST_F(update_apply, a_package_whose_checksum_does_not_match_changes_nothing_and_goes)
{
    put_package(release());
    // The digest has the right form but belongs to another file, and the signature is genuine, so
    // the refusal comes from the digest alone.
    EXPECT_FALSE(apply(L"sha256:" + std::wstring(64, L'0')));
    EXPECT_EQ(narrow(error), "The downloaded package is damaged (its checksum does not match). Try again.");
    expect_unchanged();
    EXPECT_FALSE(file_exists(package()));
    EXPECT_FALSE(dir_exists(root / L"save-backups"));
}

TEST_F(update_apply, a_package_with_the_listed_checksum_is_applied_whatever_the_case_of_its_hex)
{
    put_package(release());
    std::string hex = file_sha256(package());
    // A file that cannot be read gives an empty string, and the test would then compare against a
    // digest without figures; 64 hex digits are the 32 bytes of SHA-256.
    ASSERT_EQ(hex.size(), 64u);
    std::wstring upper;
    for (char c : hex) upper += (wchar_t)toupper((unsigned char)c);
    EXPECT_TRUE(apply(L"sha256:" + upper)) << narrow(error);
    EXPECT_EQ(read_file(root / L"version.txt"), "0.0.8");
}

// Both refusals end by saying that nothing was changed, which expect_refused_before_unpacking
// holds them to.
static const char* const kNotSigned =
    "The downloaded package is not signed by the makers of DuskCellforge, so nothing was changed.";
static const char* const kNotNewer =
    "The downloaded package is not a newer release of DuskCellforge, so nothing was changed.";

TEST_F(update_apply, a_signature_that_does_not_verify_refuses_the_package_before_unpacking)
{
    // With two keys in the list a signature by either is enough, so releases signed with the
    // second go in although the first does not match.
    g_update_keys = {test_key("key1"), test_key("key2")};
    put_package(release());
    // The signature is well formed and of these very bytes, but made with a key that is not in the
    // list.
    EXPECT_FALSE(apply_package(L"v0.0.8", {L"", sign_bytes("stranger", read_file(package())), ""}, exe, error));
    expect_refused_before_unpacking(kNotSigned);

    put_package(release());
    EXPECT_TRUE(apply_package(L"v0.0.8", {L"", sign_bytes("key2", read_file(package())), ""}, exe, error))
        << narrow(error);
}

TEST_F(update_apply, the_hash_taken_while_downloading_is_what_the_signature_is_checked_against)
{
    put_package(release());
    std::string bytes = read_file(package());
    // the signature is of these bytes, but the download hashed others: refused on that alone
    Sha256 other;
    // The extra byte stands for a download that saw other data than what lies on disk. The joined
    // string lives until the end of the statement, long enough for its data to be hashed.
    other.add((bytes + "x").data(), bytes.size() + 1);
    // The third member of the proof is the hash taken during the download. In the other tests it
    // is empty, and the file itself is hashed.
    EXPECT_FALSE(apply_package(L"v0.0.8", {L"", sign_bytes("key1", bytes), other.finish()}, exe, error));
    expect_refused_before_unpacking(kNotSigned);
}

TEST_F(update_apply, without_a_key_an_unsigned_package_goes_in_on_its_digest)
{
    // A launcher built without a key has nothing to check a signature with, so an empty one is
    // accepted; a digest that was listed is still compared.
    g_update_keys.clear();
    put_package(release());
    EXPECT_FALSE(apply_package(L"v0.0.8", {L"sha256:" + std::wstring(64, L'0'), "", ""}, exe, error));
    expect_refused_before_unpacking("The downloaded package is damaged (its checksum does not match). Try again.");
    put_package(release());
    // With no key, no digest and no signature, what is left are the checks of the contents and of
    // the version.
    EXPECT_TRUE(apply_package(L"v0.0.8", {L"", "", ""}, exe, error)) << narrow(error);
    expect_new_release();
}

TEST_F(update_apply, an_older_or_mismatched_release_is_refused_before_unpacking_even_when_signed)
{
    struct Case {
        const char* what;
        const char* version;
        const wchar_t* tag;
    };
    // The version inside the package decides, not the tag it was offered under. 0.0.7 equals the
    // installed one and is not newer. 0.0.6 is refused although its tag promises 0.0.9. And 0.0.9
    // is newer but is not the v0.0.8 that was asked for.
    const Case cases[] = {
        {"the installed release again", "0.0.7", L"v0.0.7"},
        {"an older release replayed under a new tag", "0.0.6", L"v0.0.9"},
        {"another release than its tag", "0.0.9", L"v0.0.8"},
    };
    for (const Case& c : cases) {
        put_package(release(std::string("DuskCellforge-") + c.version, c.version));
        // The proof is genuine in all three rows, so the signature passes and the version alone
        // causes the refusal.
        EXPECT_FALSE(apply_package(c.tag, proof(), exe, error)) << c.what;
        expect_refused_before_unpacking(kNotNewer);
    }
}

TEST(sha256, a_file_hashes_to_the_published_value)
{
    TempDir dir;
    write_file(dir / L"abc", "abc");
    // The digests of "abc" and of no bytes at all are well-known values of SHA-256; the second
    // also shows that an empty file is hashed and not treated as a failure.
    EXPECT_EQ(file_sha256(dir / L"abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    write_file(dir / L"empty", "");
    EXPECT_EQ(file_sha256(dir / L"empty"), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(file_sha256(dir / L"missing"), "");
    // A file that cannot be read has an empty hash, which must not match a listed digest; only
    // when nothing is listed does the comparison pass.
    EXPECT_FALSE(digest_matches(file_sha256_bytes(dir / L"missing"), L"sha256:e3b0"));
    EXPECT_TRUE(digest_matches("", L"")) << "nothing listed, nothing to compare";
}

TEST_F(update_apply, without_saves_no_backup_is_made_and_the_update_completes)
{
    remove_tree(root / L"gamedata");
    put_package(release());
    ASSERT_TRUE(apply()) << narrow(error);
    EXPECT_FALSE(dir_exists(root / L"save-backups"));
    // The release's own gamedata folder is not put in place either, so a player without saves does
    // not get the ones from the package.
    EXPECT_FALSE(dir_exists(root / L"gamedata"));
    EXPECT_EQ(read_file(root / L"version.txt"), "0.0.8");
}

TEST_F(update_apply, a_release_without_a_launcher_leaves_the_old_one_alone)
{
    std::vector<ZipItem> items;
    for (auto& it : release())
        if (it.name.find("DuskLauncher.exe") == std::string::npos) items.push_back(it);
    put_package(items);
    ASSERT_TRUE(apply()) << narrow(error);
    EXPECT_EQ(read_file(exe), "old launcher");
    // With no launcher in the package nothing has to wait for a restart, so the journal is
    // finished inside apply() and is already in previous-release when it returns.
    EXPECT_FALSE(file_exists(exe + L".new"));
    EXPECT_FALSE(file_exists(root / L"previous-release\\DuskLauncher.exe"));
    EXPECT_EQ(read_file(root / L"version.txt"), "0.0.8");
    EXPECT_FALSE(file_exists(journal_path()));
    EXPECT_TRUE(file_exists(root / L"previous-release\\update.journal"));
}

// ---- steps in the middle of the apply ----

static std::wstring g_watched;
// The hook g_after_step is given functions that capture nothing, so what they need and what they
// find goes through variables at file level, which each test sets before it starts.
static std::vector<std::string> g_launcher_seen;

TEST_F(update_apply, the_running_launcher_is_never_touched_until_the_restart)
{
    g_watched = exe;
    g_launcher_seen.clear();
    // The hook runs after every step with the path it concerned; the launcher is read each time,
    // so a change that was put right again later would still be seen.
    g_after_step = [](const std::wstring&) { g_launcher_seen.push_back(read_file(g_watched)); };
    put_package(release());
    ASSERT_TRUE(apply()) << narrow(error);
    // Makes sure that the hook really ran through the unpacking, the backup and the renames; an
    // empty list would pass the loop below.
    ASSERT_GT(g_launcher_seen.size(), 20u);
    for (const std::string& seen : g_launcher_seen) EXPECT_EQ(seen, "old launcher");
}

// Used in two ways: here as the path of one save, in the test of the backup as the game folder
// under which both saves are written.
static std::wstring g_save_to_touch;

// The game writes slot1.sav while the release goes in (once c.py is in place).
static void game_writes_a_save_during_the_commit()
{
    g_save_to_touch = g_root + L"\\gamedata\\slot1.sav";
    // By the time c.py is in place the backup has been made and checked, so the write falls into
    // the stretch where it can only be found by comparing the saves once more at the end.
    g_after_step = [](const std::wstring& path) {
        if (path == g_root + L"\\python\\lib\\c.py") write_file(g_save_to_touch, "written by the running game");
    };
}

TEST_F(update_apply, saves_written_during_the_commit_undo_it_and_go_aside_the_backup_back_and_the_retry_completes)
{
    game_writes_a_save_during_the_commit();
    put_package(release());
    EXPECT_FALSE(apply());
    EXPECT_EQ(narrow(error), kBackupBack);
    expect_unchanged();
    // The version file was put back too; had it stayed at 0.0.8, the launcher would think itself
    // up to date and not offer the release again.
    EXPECT_EQ(version_text(), L"v0.0.7") << "so the next check offers the release again";
    ASSERT_FALSE(only_backup().empty());
    EXPECT_EQ(read_file(only_backup() + L"\\slot1.sav"), "slot one");
    // The saves the game wrote are not thrown away for the backup. The whole folder goes aside, so
    // slot2.sav is there as well although it did not change.
    std::vector<std::wstring> newer = backups(L"*_changed_during_update");
    ASSERT_EQ(newer.size(), 1u);
    EXPECT_EQ(read_file(newer[0] + L"\\slot1.sav"), "written by the running game");
    EXPECT_EQ(read_file(newer[0] + L"\\sub\\slot2.sav"), "slot two");
    EXPECT_TRUE(file_exists(package())) << "kept for the retry";

    // The hook is taken off first, or the retry would meet the same write and be undone again.
    g_after_step = nullptr;
    ASSERT_TRUE(apply()) << narrow(error);
    expect_new_release();
    EXPECT_EQ(read_file(newer[0] + L"\\slot1.sav"), "written by the running game");
}

// The saves cannot be moved aside (on Windows, while the game holds one open; here something
// takes the name chosen for them the moment before).
static void the_aside_name_is_taken_when_the_saves_move()
{
    g_after_step = [](const std::wstring& path) {
        if (path == g_root + L"\\python\\lib\\c.py")
            write_file(g_root + L"\\gamedata\\slot1.sav", "written by the running game");
        // Putting the saves back has a journal of its own with this label, and its first step
        // moves the current saves aside. The hook reads the name chosen for them from the journal
        // just written and makes a folder there, so that the move finds its target taken.
        Journal j;
        if (path == journal_path() && load_journal(j) && j.label == L"saves put back")
            make_dirs(g_root + L"\\" + j.steps[0].to);
    };
}

TEST_F(update_apply, saves_that_cannot_be_moved_aside_stay_as_they_are_and_it_says_so)
{
    the_aside_name_is_taken_when_the_saves_move();
    put_package(release());
    EXPECT_FALSE(apply());
    EXPECT_EQ(narrow(error), kSavesLeft);
    // The save the game wrote last stays in place: the backup is not put over saves that could not
    // be moved away first.
    EXPECT_EQ(read_file(root / L"gamedata\\slot1.sav"), "written by the running game");
    EXPECT_EQ(read_file(root / L"gamedata\\sub\\slot2.sav"), "slot two");
    EXPECT_EQ(read_file(root / L"version.txt"), "0.0.7");
    EXPECT_FALSE(file_exists(journal_path()));
    // The copy of the backup that was to take their place is cleared away with the rest.
    EXPECT_FALSE(dir_exists(update_folder() + L"\\saves"));
}

static bool g_touched_once;

TEST_F(update_apply, a_save_written_during_the_backup_stops_the_update_before_anything_changes)
{
    g_touched_once = false;
    g_save_to_touch = root.path();
    // the game rewrites both saves right after the backup's first file is copied, so the
    // backup holds one old save and one new one
    g_after_step = [](const std::wstring& dst) {
        // Acts on the first file that arrives in save-backups and ignores the unpacked files
        // before it. The flag is set before the saves are written, so later copies do not write
        // them again.
        if (g_touched_once || dst.find(L"\\save-backups\\") == std::wstring::npos) return;
        g_touched_once = true;
        write_file(g_save_to_touch + L"\\gamedata\\slot1.sav", "newer one");
        write_file(g_save_to_touch + L"\\gamedata\\sub\\slot2.sav", "newer two");
    };
    put_package(release());
    EXPECT_FALSE(apply());
    // The copy is compared with the saves after it is made; a mixture of old and new matches
    // neither state, so the update stops before the first file is replaced.
    EXPECT_EQ(narrow(error), "Your saves could not be backed up, so nothing was changed.");
    EXPECT_EQ(read_file(root / L"gamedata\\slot1.sav"), "newer one");
    EXPECT_EQ(read_file(root / L"version.txt"), "0.0.7");
    EXPECT_EQ(read_file(exe), "old launcher");
    EXPECT_TRUE(backups().empty()) << "no part of a backup is left, named as one or not";

    g_after_step = nullptr;
    ASSERT_TRUE(apply()) << narrow(error);
    EXPECT_EQ(read_file(root / L"version.txt"), "0.0.8");
    EXPECT_EQ(read_file(root / L"gamedata\\slot1.sav"), "newer one");
    // The backup made by the retry is a new one and holds the state the game left, not the
    // half-made copy of the first attempt.
    EXPECT_EQ(read_file(only_backup() + L"\\sub\\slot2.sav"), "newer two");
}

// Sharing is 0, so until the handle is closed no one else can open the file, not even to read it,
// nor rename or delete it. A missing file is created. The caller closes the handle.
static HANDLE lock_file(const std::wstring& path)
{
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

TEST_F(update_apply, files_held_open_during_the_commit_undo_it_are_counted_and_the_retry_completes)
{
    // the game holds some of its files open, as it does while the launcher is its settings screen
    std::vector<HANDLE> held;
    for (const wchar_t* rel : {L"python\\lib\\a.py", L"python\\lib\\b.py", L"tools\\install.py"}) {
        // The old release in the fixture has no b.py, so it is made first with contents the later
        // checks can recognise.
        if (!file_exists(root / rel)) write_file(root / rel, "in use");
        held.push_back(lock_file(root / rel));
        ASSERT_NE(held.back(), INVALID_HANDLE_VALUE);
    }
    put_package(release());
    EXPECT_FALSE(apply());
    // The handles are closed before the checks, because read_file could not open the files while
    // they are held without sharing.
    for (HANDLE h : held) CloseHandle(h);
    // All three are counted: the commit does not stop its reckoning at the first file that fails,
    // so the player learns how much is in use.
    EXPECT_EQ(narrow(error), "3 files could not be replaced. Close the game and try again.");
    expect_unchanged();
    EXPECT_EQ(read_file(root / L"python\\lib\\b.py"), "in use");
    EXPECT_EQ(version_text(), L"v0.0.7") << "so the next check offers v0.0.8 again";
    EXPECT_TRUE(file_exists(package())) << "kept for the retry";

    // the game closed: the same release goes in whole
    ASSERT_TRUE(apply()) << narrow(error);
    expect_new_release();
    // This b.py was not part of the old release, but it was replaced and so is kept like any other
    // file.
    EXPECT_EQ(read_file(root / L"previous-release\\python\\lib\\b.py"), "in use");
}

TEST_F(update_apply, saves_that_cannot_be_read_stop_the_update_before_anything_changes)
{
    // A save that cannot be opened cannot be copied, and an update without a full backup is not
    // begun.
    HANDLE held = lock_file(root / L"gamedata\\slot1.sav");
    put_package(release());
    EXPECT_FALSE(apply());
    CloseHandle(held);
    EXPECT_EQ(narrow(error), "Your saves could not be backed up, so nothing was changed.");
    expect_unchanged();
    EXPECT_TRUE(backups().empty());
}

// Security software takes a new file away the moment it is in place.
static std::wstring g_taken;

TEST_F(update_apply, a_file_removed_or_changed_right_after_it_went_in_undoes_the_update_and_names_it)
{
    for (const wchar_t* rel : {L"python\\x.dll", L"python\\lib\\b.py"}) {
        g_taken = root / rel;
        // The library is changed and the script removed, so both kinds of loss are tried: a file
        // that is there with other bytes and one that is gone.
        bool remove = std::wstring(rel).find(L".py") != std::wstring::npos;
        g_after_step = remove ? [](const std::wstring& path) {
            if (path == g_taken) DeleteFileW(g_taken.c_str());
        }
                              : [](const std::wstring& path) {
                                    // same size, other bytes: only the CRC-32 of a program file tells
                                    if (path == g_taken) write_file(g_taken, "a librarz");
                                };
        // The package is put anew in each round, so the second does not depend on whether the
        // first kept it.
        put_package(release());
        EXPECT_FALSE(apply());
        EXPECT_EQ(narrow(error), "The update was undone: " + narrow(rel) +
                                     " was missing or changed right after it was put in place. Security software may "
                                     "have removed it; check its quarantine, then try again.");
        // The undo must cope with the file being gone: a step that moved it in has nothing to move
        // back, yet what it replaced has to return.
        expect_unchanged();
    }
}

// ---- room on the drive ----

static uint64_t g_free = 0;

TEST(no_room_text, shows_the_drive_and_the_figures_rounded_so_they_never_read_the_same)
{
    // What is needed is rounded up and what is free is rounded down, so a shortage of one byte
    // still shows two different figures: 1073741825 bytes needed read as 1.1 GB and 1073741824
    // free as 1.0 GB. The needed size chooses the unit for both, so 644245095 free bytes read as
    // 0.6 GB beside 1.4 GB. 70000000 bytes are 66.8 MB and read as 67.
    struct Case {
        uint64_t needed, free;
        const char* figures;
        // clang-format off
    } cases[] = {
        {1503238553ull, 644245095ull, "It needs 1.4 GB and 0.6 GB is free."},   // 1.40 and 0.60 GB
        {1073741825ull, 1073741824ull, "It needs 1.1 GB and 1.0 GB is free."},
        {1181116007ull, 1170378588ull, "It needs 1.2 GB and 1.0 GB is free."},  // 1.1000001 and 1.09
        {524288000ull, 104857600ull, "It needs 500 MB and 100 MB is free."},
        {104857601ull, 104857600ull, "It needs 101 MB and 100 MB is free."},
        {70000000ull, 0ull, "It needs 67 MB and 0 MB is free."},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(narrow(no_room_text(L"C:", c.needed, c.free)),
                  std::string("There is not enough free space on drive C: for this update. ") + c.figures +
                      " Make room and try again.");
}

TEST_F(update_apply, too_little_room_to_unpack_changes_nothing_and_keeps_the_package)
{
    put_package(release());
    std::vector<ZipEntry> entries;
    ASSERT_TRUE(read_package_directory(package(), entries));
    // the unpacked files a cluster each, the saves, the old launcher's copy and the spare
    uint64_t needed = 15 * 4096 + 16 + 12 + kSpareBytes;
    // The sum is 15 clusters of 4096, which is 61440, two saves of 8 bytes, 12 bytes for the old
    // launcher and the spare. One byte less must refuse and the exact sum must pass. The first
    // round keeps the package, so the second needs no new one.
    for (uint64_t free : {needed - 1, needed}) {
        g_free = free;
        g_free_space = [](const std::wstring&) { return g_free; };
        bool ok = apply();
        if (free < needed) {
            EXPECT_FALSE(ok);
            // The message names the drive the game folder is on and is built from the same two
            // figures, which shows that the update reckoned the need exactly as above.
            EXPECT_EQ(error, no_room_text(drive_text(root.path()), needed, free));
            EXPECT_EQ(narrow(error).find("There is not enough free space on drive "), 0u);
            expect_unchanged();
            EXPECT_TRUE(file_exists(package())) << "kept for the retry";
            EXPECT_TRUE(backups().empty());
        } else {
            EXPECT_TRUE(ok) << narrow(error);
        }
    }
}

TEST(drive_text, names_the_drive_letter_of_a_folder)
{
    TempDir dir;
    std::wstring drive = drive_text(dir.path());
    ASSERT_EQ(drive.size(), 2u) << narrow(drive);
    EXPECT_EQ(drive[1], L':');
    // The letter is compared without case, since the path of the temporary folder may have it
    // either way.
    EXPECT_EQ(towupper(drive[0]), towupper(dir.path()[0]));
}

TEST(is_link_tag, only_name_surrogate_reparse_tags_are_links)
{
    // The bit 0x20000000 in a reparse tag says that the entry stands for another name. Tags that
    // begin with 0xA have it; those that begin with 0x9 or 0x8 do not. Cloud and deduplicated
    // files are reparse points too, but they hold the player's own data and must be treated as
    // ordinary files and folders.
    struct Case {
        uint32_t tag;
        bool link;
        const char* what;
        // clang-format off
    } cases[] = {
        {0xA0000003, true,  "a junction (IO_REPARSE_TAG_MOUNT_POINT)"},
        {0xA000000C, true,  "a symbolic link"},
        {0xA000001D, true,  "a WSL symbolic link (IO_REPARSE_TAG_LX_SYMLINK)"},
        {0x9000001A, false, "a cloud file (IO_REPARSE_TAG_CLOUD)"},
        {0x9000601A, false, "a OneDrive folder (IO_REPARSE_TAG_CLOUD_6)"},
        {0x80000013, false, "a deduplicated file (IO_REPARSE_TAG_DEDUP)"},
        {0x8000001B, false, "an app execution alias"},
        {0x00000000, false, "no tag"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(is_link_tag(c.tag), c.link) << c.what;
}

// ---- the journal found at a start ----

static Journal test_plan(const std::vector<JournalStep>& steps)
{
    // The state is left as a new journal has it; run_plan writes it to disk and carries out the
    // steps.
    Journal j;
    j.label = L"a test";
    j.steps = steps;
    return j;
}

TEST_F(update_apply, a_plan_cut_short_is_undone_by_the_next_start)
{
    write_file(root / L"staged\\a.txt", "new a");
    write_file(root / L"staged\\sub\\b.txt", "new b");
    write_file(root / L"a.txt", "old a");
    // The order makes the plan reversible: the folder first, then the old file out of the way,
    // then the new one into the free name. Undone from the end, every name is free again when its
    // file comes back.
    Journal j = test_plan({{StepKind::folder, L"aside", L""},
                           {StepKind::move, L"a.txt", L"aside\\a.txt"},
                           {StepKind::move, L"staged\\a.txt", L"a.txt"},
                           {StepKind::move, L"staged\\sub", L"sub"}});
    // These folders go when the plan has ended, whether it was finished or undone. Until then they
    // may hold what the undo needs.
    j.remove = {L"staged"};
    StepFailure f;
    // A plan that ran through is not finished yet: its journal stays in the forward state until
    // the caller closes it, so a process that dies in between is undone.
    ASSERT_TRUE(run_plan(j, f));
    EXPECT_EQ(read_file(root / L"a.txt"), "new a");
    // the process ends here, as a kill would; the journal says forward
    EXPECT_EQ(settle_changes_at_start(exe), L"");
    EXPECT_EQ(read_file(root / L"a.txt"), "old a");
    // The folder was moved in by a rename, so the undo moves it back under staged, and it goes
    // with that folder.
    EXPECT_FALSE(dir_exists(root / L"sub"));
    EXPECT_FALSE(dir_exists(root / L"aside"));
    EXPECT_FALSE(dir_exists(root / L"staged")) << "its folders go once it has ended";
    EXPECT_FALSE(file_exists(journal_path()));
}

TEST_F(update_apply, a_step_that_fails_undoes_the_plan_and_says_which_and_why)
{
    write_file(root / L"a.txt", "old a");
    write_file(root / L"b.txt", "old b");
    // The second step finds its target taken. A move does not write over what is there, so the
    // plan fails at this step after the first has already been done.
    write_file(root / L"aside\\b.txt", "in the way");
    Journal j = test_plan({{StepKind::move, L"a.txt", L"aside\\a.txt"}, {StepKind::move, L"b.txt", L"aside\\b.txt"}});
    StepFailure f;
    EXPECT_FALSE(run_plan(j, f));
    // Steps are counted from 0, so 1 is the move of b.txt, and the code is the one Windows gives
    // for a name already in use.
    EXPECT_EQ(f.step, 1u);
    EXPECT_EQ(f.code, (uint32_t)ERROR_ALREADY_EXISTS);
    EXPECT_EQ(read_file(root / L"a.txt"), "old a");
    // The file in the way belongs to someone else and is left alone by the undo.
    EXPECT_EQ(read_file(root / L"aside\\b.txt"), "in the way");
    EXPECT_FALSE(file_exists(journal_path()));
}

TEST_F(update_apply, a_done_step_whose_place_was_taken_since_is_left_with_the_journal_and_its_folders)
{
    // a folder the plan moved into one it removes at its end, then its old name taken again:
    // undoing must neither take the other for it nor remove the folder that holds it
    write_file(root / L"kept\\a.txt", "kept a");
    Journal j = test_plan({{StepKind::move, L"kept", L"staging"}});
    j.remove = {L"staging"};
    StepFailure f;
    ASSERT_TRUE(run_plan(j, f));
    // The old name exists again, so the move cannot be reversed. Removing staging anyway, as the
    // plan says for its end, would delete the sole copy of a.txt.
    write_file(root / L"kept\\other.txt", "made since");
    EXPECT_FALSE(undo_plan(j));
    // The checks come before the start in each round, so they see the folder once as undo_plan
    // left it and once after a start has tried again and failed for the same reason.
    for (int start = 0; start < 2; start++) {
        EXPECT_EQ(read_file(root / L"staging\\a.txt"), "kept a") << "start " << start;
        EXPECT_EQ(read_file(root / L"kept\\other.txt"), "made since");
        EXPECT_TRUE(file_exists(journal_path())) << "left for a start";
        EXPECT_EQ(settle_changes_at_start(exe), L"");
    }
}

TEST_F(update_apply, an_unreadable_journal_is_set_aside_and_the_folder_left_as_it_is)
{
    // The text ends before the steps, so it cannot be told what was done. Guessing could move the
    // wrong files; the journal is renamed instead, which keeps it for a look and lets the launcher
    // start.
    write_file(journal_path(), "DuskLauncher journal 1\nlabel=x\nstate=forward\n");  // cut short
    EXPECT_EQ(settle_changes_at_start(exe), L"");
    EXPECT_FALSE(file_exists(journal_path()));
    EXPECT_TRUE(file_exists(journal_path() + L".unreadable"));
    EXPECT_EQ(read_file(exe), "old launcher");
}

TEST_F(update_apply, a_staged_launcher_no_journal_waits_for_is_removed_at_start)
{
    write_file(exe + L".new", "left by an older launcher");
    // Without a journal nothing says that this file belongs to a whole release, so the start does
    // not hand over to it.
    EXPECT_EQ(settle_changes_at_start(exe), L"");
    EXPECT_FALSE(file_exists(exe + L".new"));
}

TEST_F(update_apply, a_staged_launcher_gone_before_the_restart_undoes_the_update)
{
    put_package(release());
    ASSERT_TRUE(apply()) << narrow(error);
    // The rest of the release is in place, but the new launcher that belongs to it is gone, so the
    // start has nothing to hand over to and returns the folder to 0.0.7, launcher and files alike.
    DeleteFileW((exe + L".new").c_str());  // quarantined after the check
    EXPECT_EQ(settle_changes_at_start(exe), L"");
    EXPECT_EQ(read_file(root / L"version.txt"), "0.0.7");
    EXPECT_EQ(read_file(root / L"tools\\install.py"), "old installer");
    EXPECT_EQ(read_file(exe), "old launcher");
    EXPECT_FALSE(file_exists(journal_path()));
}

TEST_F(update_apply, a_second_update_waits_for_the_restart_the_first_needs)
{
    put_package(release());
    ASSERT_TRUE(apply()) << narrow(error);
    put_package(release("DuskCellforge-0.0.9", "0.0.9"));
    // A journal still waits for the first update's launcher. The second is refused by its own
    // message, and the first one's files and waiting launcher stay as they are.
    EXPECT_FALSE(apply_package(L"v0.0.9", proof(), exe, error));
    EXPECT_EQ(narrow(error), "The last update is not finished yet. Close the launcher, open it again, then try again.");
    expect_new_release();
}

TEST_F(update_apply, the_backup_folder_takes_the_safe_form_of_the_tag)
{
    put_package(release());
    // A slash, a colon and an asterisk cannot stand in a Windows file name; each becomes an
    // underscore, while the version check still accepts the tag for a package of 0.0.8.
    ASSERT_TRUE(apply_package(L"v0.0.8/rc:1*", proof(), exe, error)) << narrow(error);
    std::vector<std::wstring> names = backups();
    ASSERT_EQ(names.size(), 1u);
    std::wstring name = base_name(names[0]);
    // The time at the front takes 17 characters and the rest, "_before_v0.0.8_rc_1_", takes 20, so
    // the sum below also shows that nothing was added behind the tag.
    EXPECT_EQ(name.find(L"_before_v0.0.8_rc_1_"), 17u) << narrow(name);  // after the time
    EXPECT_EQ(name.size(), 17u + 20u);
}

TEST_F(update_apply, the_status_line_shows_the_release_own_tag)
{
    uint64_t worker;
    {
        // The lock ends with this block, before the thread starts, because the worker takes the
        // same mutex to post its status. The worker number is read here and handed on with the
        // job.
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        g_upd.finished = false;
        g_upd.status.clear();
        worker = g_upd.worker;
    }
    // no package URL: the thread posts its first status, then fails
    start_update_thread({L"", L"release/v1:2", L"", L"", worker});
    bool finished = false;
    // Waits at most 500 times 10 milliseconds, 5 seconds. The sleep is outside the lock, so the
    // worker can get in to post.
    for (int i = 0; i < 500 && !finished; i++) {
        {
            std::lock_guard<std::mutex> lock(g_upd.mutex);
            finished = g_upd.finished;
        }
        if (!finished) Sleep(10);
    }
    ASSERT_TRUE(finished);
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    // The status shows the tag unaltered, slash and colon included; only names on disk have those
    // replaced.
    EXPECT_EQ(g_upd.status, L"Downloading release/v1:2");
    EXPECT_EQ(g_upd.error, L"The release has no Windows package.");
}

static std::vector<std::pair<std::wstring, std::wstring>> g_status_seen;  // path, status

TEST_F(update_apply, each_step_posts_its_status_with_the_counters_reset)
{
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        // Figures left over from the download: without a reset the progress of a finished step
        // would be shown beside the name of the next.
        g_upd.bytes_done = g_upd.bytes_total = 1234;
    }
    g_status_seen.clear();
    g_after_step = [](const std::wstring& path) {
        // The hook runs in the middle of apply() and takes the mutex, so apply() must not hold it
        // while it carries out a step.
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        g_status_seen.push_back(
            {path, g_upd.bytes_done == 0 && g_upd.bytes_total == 0 ? g_upd.status : L"counters kept"});
    };
    put_package(release());
    ASSERT_TRUE(apply()) << narrow(error);
    ASSERT_FALSE(g_status_seen.empty());
    for (auto& [path, status] : g_status_seen) {
        // The path tells which stage a step belongs to: the unpack folder, the backup folder, and
        // for anything else the renames into place with their journal.
        bool unpacking = path.find(L"\\cache\\update\\x\\") != std::wstring::npos;
        bool backup = path.find(L"\\save-backups\\") != std::wstring::npos;
        EXPECT_EQ(status, unpacking ? L"Unpacking"
                          : backup  ? L"Backing up your saves"
                                    : L"Copying the new version")
            << narrow(path);
    }
}

static bool g_applying_seen = false;

TEST_F(update_apply, the_update_counts_as_applying_from_the_unpacking_on)
{
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        // apply() is called directly here, without the worker that would mark the update as
        // running, and update_applying() counts the flag only while one is running.
        g_upd.running = true;
        g_upd.applying = false;
    }
    put_package(release());
    EXPECT_FALSE(apply(L"sha256:" + std::wstring(64, L'0'))) << "a damaged package";
    // While the package is still being checked the update may be broken off without harm, so it
    // must not count as applying yet.
    EXPECT_FALSE(update_applying()) << "refused before anything was unpacked";

    g_applying_seen = false;
    g_after_step = [](const std::wstring&) {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        g_applying_seen = g_upd.applying;
    };
    put_package(release());
    ASSERT_TRUE(apply()) << narrow(error);
    EXPECT_TRUE(g_applying_seen) << "applying while the release goes in";
    // The flag is still set after apply() returns; it is the end of the run, made by hand below,
    // that turns the answer to false.
    EXPECT_TRUE(update_applying());
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        g_upd.running = false;
    }
    EXPECT_FALSE(update_applying()) << "only while an update runs";
}

// ---- the tree helpers ----

TEST(tree_hash, a_missing_and_an_empty_folder_give_the_offset_basis)
{
    // The offset basis is where FNV-1a starts before any byte is added, so a tree without files
    // leaves it as it is. The hash therefore cannot tell a missing folder from an empty one.
    TempDir dir;
    make_dirs(dir / L"empty");
    EXPECT_EQ(tree_hash(dir / L"missing", L""), 14695981039346656037ull);
    EXPECT_EQ(tree_hash(dir / L"empty", L""), 14695981039346656037ull);
}

TEST(tree_hash, names_nesting_and_contents_all_count)
{
    TempDir dir;
    std::wstring t = dir / L"t";
    // The deeper file is written first, yet the expected value takes "/a" before "/d": the entries
    // are hashed in the order of their names, not of their making.
    write_file(t + L"\\d\\b", "yz");
    write_file(t + L"\\a", "x");
    // FNV-1a 64 over "/a", 'x', then the folder's own hash of "/d/b", "yz"
    EXPECT_EQ(tree_hash(t, L""), 10917278247664630768ull);

    uint64_t base = tree_hash(t, L"");
    // The copy has the same files under another root and written in the other order. It must hash
    // the same, or a backup could not be compared with the saves it was made from.
    write_file(dir / L"copy\\a", "x");
    write_file(dir / L"copy\\d\\b", "yz");
    EXPECT_EQ(tree_hash(dir / L"copy", L""), base);
    write_file(t + L"\\a", "X");
    EXPECT_NE(tree_hash(t, L""), base);
    // The contents are put back first, so the rename that follows is the one difference from the
    // base.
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
    // Windows refuses to delete a read-only file, so the attribute has to be cleared on the way;
    // otherwise this file and the folder around it would stay.
    SetFileAttributesW((t + L"\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    remove_folder(t);
    EXPECT_FALSE(dir_exists(t));
    remove_folder(dir / L"missing");  // nothing to do, nothing happens
}

// The reparse data of a junction: the target as an NT path, then as it is shown.
struct JunctionData {
    // The layout must match what Windows expects for a mount point, field by field, as the
    // structure is handed to the system as raw bytes.
    DWORD tag;
    // The length counts the bytes after the first 8, which are the tag, the length itself and the
    // reserved word.
    WORD length, reserved;
    // Offsets and sizes are in bytes, not characters, and the offsets count from the start of
    // paths. The sizes leave out the terminators.
    WORD name_at, name_bytes, shown_at, shown_bytes;
    // Both paths and their terminators must fit in here together.
    wchar_t paths[1024];
};

// A junction at link (an empty folder made here) to the folder target; false where the
// file system cannot make one.
static bool make_junction(const std::wstring& link, const std::wstring& target)
{
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    // The system follows the NT form of the path, which needs this prefix; the second path,
    // without it, is the one shown to people.
    std::wstring name = L"\\??\\" + target;
    // Zeroing the structure also provides the terminators after both paths and the offset 0 of the
    // first one.
    JunctionData d = {};
    d.tag = IO_REPARSE_TAG_MOUNT_POINT;
    d.name_bytes = (WORD)(name.size() * sizeof(wchar_t));
    d.shown_at = (WORD)(d.name_bytes + sizeof(wchar_t));
    d.shown_bytes = (WORD)(target.size() * sizeof(wchar_t));
    memcpy(d.paths, name.c_str(), d.name_bytes);
    // The offset is in bytes, so the address is worked out on a char pointer; on wchar_t it would
    // land twice as far.
    memcpy(reinterpret_cast<char*>(d.paths) + d.shown_at, target.c_str(), d.shown_bytes);
    // The 8 here are the four words for offsets and sizes. For the target C:\t the NT form takes
    // 16 bytes, the shown path begins at 18 and takes 8, and with its terminator the length is 8 +
    // 18 + 8 + 2 = 36. The call below adds the header's 8 and passes 44.
    d.length = (WORD)(8 + d.shown_at + d.shown_bytes + sizeof(wchar_t));
    // Opening a folder at all needs the backup flag, and the reparse flag makes the handle refer
    // to the entry itself instead of anything it leads to.
    HANDLE h = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    DWORD got = 0;
    bool ok = h != INVALID_HANDLE_VALUE &&
              DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, &d, 8 + d.length, nullptr, 0, &got, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    // The empty folder made at the start must not stay behind after a failure, because the caller
    // then tries to make a unix link under the same name.
    if (!ok) RemoveDirectoryW(link.c_str());
    return ok;
}

// Wine 8 makes no junction (FSCTL_SET_REPARSE_POINT is not supported there) and no symbolic
// link a listing shows, but it shows a unix symbolic link to a folder as a reparse point, and
// it can start a unix program: the system's own ln and rm make and remove such a link.
static bool is_wine()
{
    // Wine's ntdll exports this function and the one of Windows does not.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

static std::string unix_path(const std::wstring& path)
{
    typedef char*(CDECL * UnixNameFn)(const wchar_t*);
    // The function exists in Wine alone, so it is looked up at run time. The cast goes through
    // void* because a direct one between unlike function types draws a compiler warning.
    auto unix_name = reinterpret_cast<UnixNameFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* name = unix_name ? unix_name(path.c_str()) : nullptr;
    std::string out = name ? name : "";
    // Wine allocates the name on the process heap and leaves freeing it to the caller, so it is
    // copied into a string first.
    if (name) HeapFree(GetProcessHeap(), 0, name);
    return out;
}

// Runs a unix program under Wine; its end is not told through the handle Wine gives.
static bool run_unix(const wchar_t* program, const std::wstring& arguments)
{
    // CreateProcessW may write into the command line it is given, so it gets the buffer of a
    // string of its own and not a constant.
    std::wstring command = std::wstring(program) + L" " + arguments;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // Under Wine the drive Z: is by custom the root of the unix file system, so /bin/ln is reached
    // as Z:/bin/ln.
    if (!CreateProcessW((L"Z:" + std::wstring(program)).c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &si, &pi))
        return false;
    // A true result means that the program was started, not that it succeeded; callers wait for
    // its effect on the disk instead.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return true;
}

// Waits (bounded) until path exists (or, with gone, no longer does).
static bool wait_for_path(const std::wstring& path, bool gone = false)
{
    for (int i = 0; i < 250; i++) {
        // The inner comparison is true when the path is missing, so comparing it with gone serves
        // both directions. At 250 rounds of 20 milliseconds the wait ends after 5 seconds.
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
    // The link must show up and also be seen as a reparse point; a folder that looks ordinary
    // would not test what the caller wants to test.
    return wait_for_path(link) && (GetFileAttributesW(link.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
}

static void remove_unix_link(const std::wstring& link)
{
    // After a junction has been removed together with its tree there is nothing left here, so on
    // Windows the callers' clean-up ends at this line.
    if (GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    // The name is put together from the converted parent folder, so that rm gets the path of the
    // link and not of the folder it leads to.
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
    // Without this a link that leads nowhere would let the test pass, as nothing outside could be
    // harmed through it.
    ASSERT_EQ(read_file(link + L"\\precious.txt"), "keep me") << "the link leads to the folder";
    remove_folder(t);
    EXPECT_EQ(read_file(outside + L"\\precious.txt"), "keep me");
    EXPECT_EQ(read_file(outside + L"\\deep\\save.dat"), "keep me too");
    EXPECT_FALSE(file_exists(t + L"\\inner.txt"));
    EXPECT_FALSE(dir_exists(t + L"\\sub"));
    // Wine takes a unix link for the folder it points at and will not remove it (not empty,
    // error 145), so there the link, and the folder holding it, stay behind
    if (junction) { EXPECT_FALSE(dir_exists(t)); }
    // Needed under Wine, where the link survives the first removal; the second call then clears
    // the folder that held it.
    remove_unix_link(link);
    remove_folder(t);
    // An assertion, because the next part makes a link under this very name, which fails while a
    // folder still has it.
    ASSERT_FALSE(dir_exists(t));

    // the folder to remove may itself be a link
    junction = make_junction(t, outside);
    ASSERT_TRUE(junction || make_unix_link(t, outside));
    remove_folder(t);
    // The attributes are asked for directly, since a check for a folder could be answered by the
    // link's target.
    if (junction) { EXPECT_EQ(GetFileAttributesW(t.c_str()), INVALID_FILE_ATTRIBUTES); }
    EXPECT_EQ(read_file(outside + L"\\precious.txt"), "keep me");
    EXPECT_EQ(read_file(outside + L"\\deep\\save.dat"), "keep me too");
    // A link left by Wine is taken away before the temporary folder is cleaned up at the end of
    // the test.
    remove_unix_link(t);
}

static void wait_for_update_news()
{
    // Up to 1500 rounds of 20 milliseconds, 30 seconds, because a check has to wait for a
    // connection to fail.
    for (int i = 0; i < 1500; i++) {
        {
            std::lock_guard<std::mutex> lock(g_upd.mutex);
            if (g_upd.finished) {
                // The flag is taken back once it has been seen, so that the next wait does not
                // return at once on old news.
                g_upd.finished = false;
                return;
            }
        }
        Sleep(20);
    }
    // Recorded as a failure without ending the test, so the caller goes on to its next round.
    ADD_FAILURE() << "the update worker posted nothing";
}

TEST_F(update_apply, a_new_check_or_update_starts_with_the_applying_flag_clear)
{
    // Both ways of starting a worker are tried in turn with the same leftovers from an update
    // before.
    for (void (*start)() : {apply_update, check_for_updates}) {
        {
            std::lock_guard<std::mutex> lock(g_upd.mutex);
            // The start must not be turned away as a second one beside a running update.
            g_upd.running = false;
            g_upd.applying = true;  // left by the update before
            g_upd.url.clear();      // the update then fails at once, the check fails to connect
        }
        start();
        {
            std::lock_guard<std::mutex> lock(g_upd.mutex);
            // Read right after the start, while the worker may already be busy: the flag has to be
            // cleared by the start, and neither worker gets as far as unpacking, so it is not set
            // again.
            EXPECT_FALSE(g_upd.applying);
        }
        // Waiting here keeps the worker of one round from posting its result into the next round
        // or into a later test.
        wait_for_update_news();
    }
}
