// An update whose copy is cut short can be tried again: the folder keeps its old version.txt
// until every other file is in, so the next check still offers the release.
#include "support.h"
#include "zip_writer.h"
#include "update/apply.h"
#include "update/update.h"
#include "shell/shell.h"
#include <gtest/gtest.h>

// Calls apply_package in the test's own process, makes the first attempt fail and then repeats it
// with the same release. One test blocks a file with an open handle, the other writes a save
// through the g_after_copy hook while files are being copied. Both check the message and the
// version after the failure, then remove the cause, fill the update folder anew and expect the
// retry to succeed.
TEST(update_retry, files_that_could_not_be_replaced_keep_the_old_version_and_the_retry_completes)
{
    TempDir root;
    use_root(root.path());
    std::wstring exe = root / L"DuskLauncher.exe";
    write_file(exe, "old launcher");
    write_file(root / L"version.txt", "0.0.7");
    write_file(root / L"tools\\install.py", "old installer");
    write_file(root / L"assets\\a.pak", "old a");
    write_file(root / L"gamedata\\slot1.sav", "slot one");
    const std::string t = "DuskCellforge-0.0.8/";
    std::string package = make_zip({{t + "DuskLauncher.exe", "new launcher"},
                                    {t + "assets/a.pak", "new a"},
                                    {t + "assets/b.pak", "new b"},
                                    {t + "tools/install.py", "new installer"},
                                    {t + "version.txt", "0.0.8"}});

    // the game holds one of its files open, as it does while the launcher is its settings screen
    HANDLE held = CreateFileW((root / L"assets\\a.pak").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // The handle shares nothing, so a.pak can be neither written nor renamed while it is open.
    // Without a valid handle the update would simply succeed.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    prepare_update_folder();
    write_file(update_folder() + L"\\release.zip", package);
    std::wstring error;
    EXPECT_FALSE(apply_package(L"v0.0.8", L"", exe, error));
    CloseHandle(held);
    // Only a.pak was held, hence the count of 1.
    EXPECT_EQ(narrow(error), "1 files could not be replaced. Close the game and try again.");
    EXPECT_EQ(read_file(root / L"version.txt"), "0.0.7");
    EXPECT_EQ(version_text(), L"v0.0.7") << "so the next check offers v0.0.8 again";
    // The files that could be replaced stay in after the failure. The folder is a mix at this
    // point, and the old version.txt is what marks it as unfinished.
    EXPECT_EQ(read_file(root / L"assets\\b.pak"), "new b");

    // the game closed: the same release goes in whole
    prepare_update_folder();
    write_file(update_folder() + L"\\release.zip", package);
    // Cleared so that a failing retry does not print the first attempt's message.
    error.clear();
    EXPECT_TRUE(apply_package(L"v0.0.8", L"", exe, error)) << narrow(error);
    EXPECT_EQ(read_file(root / L"version.txt"), "0.0.8");
    EXPECT_EQ(read_file(root / L"assets\\a.pak"), "new a");
    EXPECT_EQ(read_file(root / L"gamedata\\slot1.sav"), "slot one");
}

TEST(update_retry, saves_changed_during_the_copy_keep_the_old_version_and_the_retry_completes)
{
    TempDir root;
    use_root(root.path());
    std::wstring exe = root / L"DuskLauncher.exe";
    write_file(exe, "old launcher");
    write_file(root / L"version.txt", "0.0.7");
    write_file(root / L"tools\\install.py", "old installer");
    write_file(root / L"gamedata\\slot1.sav", "slot one");
    const std::string t = "DuskCellforge-0.0.8/";
    std::string package = make_zip({{t + "DuskLauncher.exe", "new launcher"},
                                    {t + "assets/a.pak", "new a"},
                                    {t + "tools/install.py", "new installer"},
                                    {t + "version.txt", "0.0.8"}});
    // Static, so the hook's lambda can use it without a capture. The path is assigned on its own
    // line because a static's initialiser runs only once.
    static std::wstring save;
    save = root / L"gamedata\\slot2.sav";
    // Copying a.pak is the moment in the middle of the update: the save appears after the copying
    // has begun and before it is over.
    g_after_copy = [](const std::wstring& dst) {
        if (base_name(dst) == L"a.pak") write_file(save, "a new save");
    };
    prepare_update_folder();
    write_file(update_folder() + L"\\release.zip", package);
    std::wstring error;
    EXPECT_FALSE(apply_package(L"v0.0.8", L"", exe, error));
    // The hook is global. Left set, it would change the saves during the retry too and reach into
    // other tests.
    g_after_copy = nullptr;
    EXPECT_EQ(narrow(error), "Your saves changed during the update, so the backup was put back. Try again. Your newer "
                             "saves are kept in save-backups.");
    EXPECT_EQ(version_text(), L"v0.0.7") << "so the next check offers v0.0.8 again";

    prepare_update_folder();
    write_file(update_folder() + L"\\release.zip", package);
    error.clear();
    // No save is written this time, so the same package goes in.
    EXPECT_TRUE(apply_package(L"v0.0.8", L"", exe, error)) << narrow(error);
    EXPECT_EQ(version_text(), L"v0.0.8");
}
