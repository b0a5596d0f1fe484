// An update cut after each of its file-system steps, as a kill would cut it, and the start
// that follows: the release folder is then the old release or the new one byte for byte, the
// saves are whole and DuskLauncher.exe starts. The update runs in build\tools\apply_run.exe,
// which also starts as the launcher does up to its menu; a copy of it is the folder's
// DuskLauncher.exe, and the new release's launcher is that copy with bytes after its end.
// ctest: desktop (it starts launchers, and a wineserver -k of an end-to-end test would end them)
#include "support.h"
#include "zip_writer.h"
#include "update/moves.h"
#include "update/update.h"
#include "shell/shell.h"
#include <gtest/gtest.h>

// Makes a change to a game folder in a child process that ends with kCutExitCode after a chosen
// step, then starts the folder's launcher and checks what it settled on. SetUp builds the signed
// package and the two file trees that count as whole outcomes. A test that cuts at each step first
// runs the change uncut to learn the number of steps, then takes a new folder for each cut. The
// start has to come between cut and check, because a cut may leave a mix of files that the start
// must settle.
class update_cut : public ::testing::Test {
  protected:
    TempDir work;
    std::wstring driver = build_dir() + L"\\tools\\apply_run.exe";
    std::string old_exe, new_exe;
    std::wstring package = work / L"release.zip";
    Tree old_release, new_release;
    // Numbers the game folders r0, r1 and so on. fresh_folder and copy_of share it, so no run
    // meets files left by another.
    int folders = 0;

    void SetUp() override
    {
        reset_launcher_state();
        old_exe = read_file(driver);
        ASSERT_FALSE(old_exe.empty()) << narrow(driver);
        // The length is given because the text begins with a zero byte: read as a C string it
        // would be empty, and both launchers would be the same. It is 1 + 21 = 22 bytes.
        new_exe = old_exe + std::string("\0new launcher of 0.0.8", 22);
        const std::string t = "DuskCellforge-0.0.8/";
        // Has replaced files, added ones (b.py, x.dll, readme.txt) and a slot1.sav that must not
        // reach the player's gamedata.
        write_file(package, make_zip({{t + "DuskLauncher.exe", new_exe},
                                      {t + "version.txt", "0.0.8"},
                                      {t + "tools/install.py", "new installer"},
                                      {t + "python/lib/a.py", "new a"},
                                      {t + "python/lib/b.py", "new b"},
                                      {t + "python/x.dll", "a library"},
                                      {t + "docs/readme.txt", "what is new"},
                                      {t + "gamedata/slot1.sav", "not the player's"}}));
        // signed as a release is, so the tests' build takes it
        write_file(package + L".sig", sign_bytes("key1", read_file(package)));
        // This folder stays as it is. It is read through release_files, as the folders under test
        // are later, so both sides of a comparison are gathered by the same rules.
        std::wstring model = fresh_folder();
        old_release = release_files(model);
        // Begins as a copy of the old tree, so whatever the package does not name is expected to
        // stay as it was.
        new_release = old_release;
        new_release[L"DuskLauncher.exe"] = new_exe;
        new_release[L"version.txt"] = "0.0.8";
        new_release[L"tools\\install.py"] = "new installer";
        new_release[L"python\\lib\\a.py"] = "new a";
        new_release[L"python\\lib\\b.py"] = "new b";
        new_release[L"python\\x.dll"] = "a library";
        new_release[L"docs\\readme.txt"] = "what is new";
    }

    // A 0.0.7 game folder of its own, with saves.
    std::wstring fresh_folder()
    {
        std::wstring root = work / (L"r" + std::to_wstring(folders++));
        // The launcher is the driver itself, so apply, back and restore run from the very file
        // that the change has to replace.
        write_file(root + L"\\DuskLauncher.exe", old_exe);
        write_file(root + L"\\version.txt", "0.0.7");
        write_file(root + L"\\tools\\install.py", "old installer");
        write_file(root + L"\\python\\lib\\a.py", "old a");
        write_file(root + L"\\only-here.txt", "the old release had this");
        write_file(root + L"\\config.ini", "[user]\r\n");
        write_file(root + L"\\gamedata\\slot1.sav", "slot one");
        write_file(root + L"\\gamedata\\sub\\slot2.sav", "slot two");
        return root;
    }

    // Returns the child's exit code: kCutExitCode when the cut was reached, 0 when the update ran
    // to its end. A cut of 0, or one beyond the last step, cuts nothing. Text printed by the child
    // goes to output, where steps_in can read it.
    DWORD apply(const std::wstring& root, uint64_t cut, const std::wstring& output = L"")
    {
        return run(root + L"\\DuskLauncher.exe", L"apply \"" + root + L"\" \"" + package + L"\" v0.0.8",
                   L"DUSK_CUT_AFTER_STEP", cut, output);
    }

    // The next start, and what it hands over to, to their end (or, when that is cut, a while).
    void start(const std::wstring& root, const wchar_t* seam = nullptr, uint64_t cut = 0)
    {
        // Expects 0 with a seam too, so the seam has to cut the launcher that this one hands over
        // to, not this one. The wait below polls for the staged launcher and the journal to go, up
        // to 300 times 50 ms, 15 s. With a seam it gives up after 30 times, 1.5 s, since a cut
        // handover may leave them there.
        EXPECT_EQ(run(root + L"\\DuskLauncher.exe", L"", seam, cut), 0u) << "DuskLauncher.exe starts";
        // a handing over start leaves the staged launcher to take the name and start it again
        for (int i = 0; i < (seam ? 30 : 300) && (file_exists(root + L"\\DuskLauncher.exe.new") ||
                                                  file_exists(root + L"\\cache\\changes.journal"));
             i++)
            Sleep(50);
        Sleep(300);  // the started launcher's own start, which settles nothing more
    }

    // What a start leaves: one release or the other whole, the saves as they were, nothing of
    // the change under way.
    void expect_one_release(const std::wstring& root, const std::string& where)
    {
        // Comparing whole trees catches a missing file and an extra one as well as changed bytes.
        Tree now = release_files(root);
        bool is_old = now == old_release, is_new = now == new_release;
        EXPECT_TRUE(is_old || is_new) << where << ": a mix of releases";
        // Lists the differences from the old release only, so a nearly new folder names its new
        // files here too. The count comes before the [] because [] would add an empty entry to
        // old_release and spoil later comparisons.
        if (!is_old && !is_new)
            for (auto& [name, bytes] : now)
                if (old_release.count(name) == 0 || old_release[name] != bytes)
                    ADD_FAILURE() << where << ": " << narrow(name) << " is not the old one";
        // The loop above walks the files that are present, so missing ones need a pass from the
        // other side.
        if (!is_old && !is_new)
            for (auto& [name, bytes] : old_release)
                if (now.count(name) == 0) ADD_FAILURE() << where << ": " << narrow(name) << " is missing";
        // The package has a slot1.sav of its own, so this also shows that it was not copied over
        // the player's.
        EXPECT_EQ(read_file(root + L"\\gamedata\\slot1.sav"), "slot one") << where;
        EXPECT_EQ(read_file(root + L"\\gamedata\\sub\\slot2.sav"), "slot two") << where;
        EXPECT_EQ(read_file(root + L"\\config.ini"), "[user]\r\n") << where;
        EXPECT_FALSE(file_exists(root + L"\\cache\\changes.journal")) << where;
        EXPECT_FALSE(dir_exists(root + L"\\cache\\update\\x")) << where;
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW((root + L"\\save-backups\\*_incomplete").c_str(), &fd);
        // FindFirstFileW gives this value when nothing matches the pattern. The expectation does
        // not end the function, so a handle that was found is still closed below.
        EXPECT_EQ(h, INVALID_HANDLE_VALUE) << where << ": a backup never finished is left";
        if (h != INVALID_HANDLE_VALUE) FindClose(h);
        // Once the new release is in, the one it replaced must be kept for going back. With the
        // old release in place there is nothing to ask here.
        if (is_new) EXPECT_EQ(read_file(root + L"\\previous-release\\version.txt"), "0.0.7") << where;
    }

    // Reads the number after the first "steps " in the child's output: for "steps 42" the text is
    // found at 0 and the number is read from position 6. Gives 0 when the text is absent, which
    // the callers' lower bounds on the count turn into a failure.
    static uint64_t steps_in(const std::wstring& output)
    {
        std::string text = read_file(output);
        size_t at = text.find("steps ");
        return at == std::string::npos ? 0 : std::stoull(text.substr(at + 6));
    }

    // The count holds for the later runs because fresh_folder writes the same files each time.
    uint64_t steps_of_an_uncut_update()
    {
        std::wstring root = fresh_folder(), output = work / L"uncut.txt";
        EXPECT_EQ(apply(root, 0, output), 0u);
        return steps_in(output);
    }

    // A copy of a game folder, all of it, as a folder of its own.
    std::wstring copy_of(const std::wstring& model)
    {
        std::wstring root = work / (L"r" + std::to_wstring(folders++));
        EXPECT_EQ(copy_over(model, root, {}, 0), 0);
        return root;
    }

    // Goes back to the release kept in previous-release, with the same cut and exit codes as
    // apply.
    DWORD back(const std::wstring& root, uint64_t cut, const std::wstring& output = L"")
    {
        return run(root + L"\\DuskLauncher.exe", L"back \"" + root + L"\"", L"DUSK_CUT_AFTER_STEP", cut, output);
    }

    // The name is that of a folder in save-backups, not a path.
    DWORD restore(const std::wstring& root, const std::wstring& name, uint64_t cut, const std::wstring& output = L"")
    {
        return run(root + L"\\DuskLauncher.exe", L"restore \"" + root + L"\" \"" + name + L"\"", L"DUSK_CUT_AFTER_STEP",
                   cut, output);
    }

    // Full paths of the matches, or an empty list. The search yields bare names, so the pattern's
    // folder is put before them; a wildcard may therefore stand only in the last part.
    static std::vector<std::wstring> folders_matching(const std::wstring& pattern)
    {
        std::vector<std::wstring> found;
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW(pattern.c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) return found;
        do {
            found.push_back(parent_dir(pattern) + L"\\" + fd.cFileName);
        } while (FindNextFileW(h, &fd));
        FindClose(h);
        return found;
    }
};

TEST_F(update_cut, an_update_cut_after_any_step_leaves_a_start_one_whole_release)
{
    uint64_t steps = steps_of_an_uncut_update();
    // A count of 0, from output without a step line, would leave a single uncut pass below and
    // prove nothing.
    ASSERT_GT(steps, 20u);
    int old_ones = 0, new_ones = 0;
    // The pass with steps + 1 is beyond the last step, so it must end with 0. That shows the count
    // was not too low.
    for (uint64_t n = 1; n <= steps + 1; n++) {
        std::wstring root = fresh_folder();
        DWORD code = apply(root, n);
        EXPECT_EQ(code, n <= steps ? kCutExitCode : 0u) << "cut after step " << n;
        start(root);
        expect_one_release(root, "cut after step " + std::to_string(n));
        (release_files(root) == new_release ? new_ones : old_ones)++;
    }
    printf("an update of %llu steps cut after each: the next start found the old release %d times, the new one %d\n",
           (unsigned long long)steps, old_ones, new_ones);
    // the cut before the plan was done left the old one, after it the new one
    EXPECT_GT(old_ones, 10);
    EXPECT_GT(new_ones, 0);
}

TEST_F(update_cut, a_start_cut_while_it_undoes_an_update_is_finished_by_the_next)
{
    // cut among the last renames, before the plan is done
    uint64_t steps = steps_of_an_uncut_update();
    for (uint64_t n : {steps - 6}) {
        // The number of steps in the undoing is not known beforehand, so m grows until a start
        // ends uncut; 40 bounds the search.
        for (uint64_t m = 1; m < 40; m++) {
            std::wstring root = fresh_folder();
            ASSERT_EQ(apply(root, n), kCutExitCode);
            // Runs the launcher directly because start() expects exit code 0, and here the cut is
            // the expected end.
            DWORD code = run(root + L"\\DuskLauncher.exe", L"", L"DUSK_CUT_AFTER_STEP", m);
            std::string where =
                "update cut after step " + std::to_string(n) + ", its undoing after step " + std::to_string(m);
            start(root);
            expect_one_release(root, where);
            if (code == 0) {  // the undoing had fewer steps than m
                printf("the start undoing an update cut after step %llu was cut after each of its %llu steps\n",
                       (unsigned long long)n, (unsigned long long)(m - 1));
                break;
            }
            // Any other code than the cut's or 0 means the launcher failed by itself.
            EXPECT_EQ(code, kCutExitCode) << where;
        }
    }
}

TEST_F(update_cut, the_new_launcher_cut_while_it_takes_the_old_one_name_is_finished_by_the_next_start)
{
    for (uint64_t m : {1, 2, 3}) {
        std::wstring root = fresh_folder();
        ASSERT_EQ(apply(root, 0), 0u);
        // The update went in uncut, so what is left to cut is the staged launcher taking the old
        // one's name.
        start(root, L"DUSK_CUT_FINISH_AFTER_STEP", m);
        std::string where = "the swap cut after step " + std::to_string(m);
        std::string launcher = read_file(root + L"\\DuskLauncher.exe");
        // Whatever the cut, a whole launcher must stand under the name, or the player could not
        // start anything.
        EXPECT_TRUE(launcher == old_exe || launcher == new_exe) << where;
        start(root);
        expect_one_release(root, where);
        // expect_one_release would accept the old release too, but the update was complete before
        // the swap, so only the new launcher is right.
        EXPECT_EQ(read_file(root + L"\\DuskLauncher.exe"), new_exe) << where;
    }
}

TEST_F(update_cut, going_back_cut_after_any_step_leaves_a_start_one_whole_release)
{
    // a folder updated to 0.0.8 and started again, copied for every cut
    std::wstring model = fresh_folder();
    ASSERT_EQ(apply(model, 0), 0u);
    // This start finishes the launcher's swap, so the copies hold a settled 0.0.8 with 0.0.7 in
    // previous-release.
    start(model);
    ASSERT_EQ(release_files(model), new_release);
    std::wstring output = work / L"uncut-back.txt";
    // Works on a copy, as going back in the model itself would leave nothing to go back from in
    // the loop.
    ASSERT_EQ(back(copy_of(model), 0, output), 0u) << read_file(output);
    uint64_t steps = steps_in(output);
    ASSERT_GT(steps, 15u);
    int gone_back = 0, still_ahead = 0;
    for (uint64_t n = 1; n <= steps + 1; n++) {
        std::wstring root = copy_of(model);
        std::string where = "going back cut after step " + std::to_string(n);
        EXPECT_EQ(back(root, n), n <= steps ? kCutExitCode : 0u) << where;
        start(root);
        expect_one_release(root, where);
        EXPECT_FALSE(dir_exists(root + L"\\cache\\update\\returning")) << where;
        // The two releases have changed places: 0.0.8 is now the one kept, its launcher included,
        // and the saves were backed up once on the way.
        if (release_files(root) == old_release) {
            gone_back++;
            EXPECT_EQ(read_file(root + L"\\previous-release\\version.txt"), "0.0.8") << where;
            EXPECT_EQ(read_file(root + L"\\previous-release\\DuskLauncher.exe"), new_exe) << where;
            EXPECT_EQ(folders_matching(root + L"\\save-backups\\*_before_restore_v0.0.7").size(), 1u) << where;
        } else {
            still_ahead++;
        }
    }
    printf("going back in %llu steps cut after each: the next start found 0.0.8 %d times, 0.0.7 %d\n",
           (unsigned long long)steps, still_ahead, gone_back);
    EXPECT_GT(still_ahead, 10);
    EXPECT_GT(gone_back, 0);
}

TEST_F(update_cut, a_restore_of_saves_cut_after_any_step_leaves_the_old_saves_or_the_restored_ones)
{
    const std::wstring name = L"2025-01-02_030405_before_v0.0.7";
    // The two sets share slot1.sav with different bytes, and each has a file the other lacks. A
    // file left over, missing or not replaced therefore matches neither.
    const Tree old_saves = {{L"slot1.sav", "slot one"}, {L"sub\\slot2.sav", "slot two"}};
    const Tree restored = {{L"slot1.sav", "from January"}, {L"sub\\old.sav", "January two"}};
    auto folder_with_a_backup = [&] {
        std::wstring root = fresh_folder();
        for (const auto& [file, bytes] : restored) write_file(root + L"\\save-backups\\" + name + L"\\" + file, bytes);
        return root;
    };
    std::wstring output = work / L"uncut-restore.txt";
    ASSERT_EQ(restore(folder_with_a_backup(), name, 0, output), 0u) << read_file(output);
    uint64_t steps = steps_in(output);
    ASSERT_GE(steps, 6u);
    int old_ones = 0, restored_ones = 0;
    for (uint64_t n = 1; n <= steps + 1; n++) {
        std::wstring root = folder_with_a_backup();
        std::string where = "a restore cut after step " + std::to_string(n);
        EXPECT_EQ(restore(root, name, n), n <= steps ? kCutExitCode : 0u) << where;
        start(root);
        Tree now = files_under(root + L"\\gamedata");
        // The pattern ends at "restore", so it does not match the backup being restored, whose
        // name ends in "_before_v0.0.7".
        std::vector<std::wstring> set_aside = folders_matching(root + L"\\save-backups\\*_before_restore");
        EXPECT_TRUE(now == old_saves || now == restored) << where << ": a mix of saves";
        if (now == restored) {
            restored_ones++;
            // Stops the test here, since the next line reads the first element.
            ASSERT_EQ(set_aside.size(), 1u) << where;
            EXPECT_EQ(files_under(set_aside[0]), old_saves) << where << ": the saves before, whole";
        } else {
            old_ones++;
            // A restore that was undone must also take back the folder it had set the saves aside
            // in.
            EXPECT_TRUE(set_aside.empty()) << where;
        }
        // Restoring copies from the backup, so it can be used again after a cut or a finished
        // restore.
        EXPECT_EQ(files_under(root + L"\\save-backups\\" + name), restored) << where << ": the backup itself stays";
        EXPECT_FALSE(dir_exists(root + L"\\cache\\update\\saves")) << where;
        EXPECT_FALSE(file_exists(root + L"\\cache\\changes.journal")) << where;
    }
    printf("a restore of saves in %llu steps cut after each: the next start found the old saves %d times, the "
           "restored ones %d\n",
           (unsigned long long)steps, old_ones, restored_ones);
    EXPECT_GT(old_ones, 0);
    EXPECT_GT(restored_ones, 0);
}
