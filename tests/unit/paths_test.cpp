// Splitting paths and finding the game folder, on real folders.
#include "shell/shell.h"
#include "support.h"
#include <gtest/gtest.h>

TEST(paths, parent_dir_and_base_name_split_at_the_last_separator)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* parent;
        const wchar_t* base;
    };
    // Both kinds of separator count, and the later one in the path wins: C:\a/b\c.pkg splits
    // before c.pkg. A path with no separator comes back whole from both functions, so parent_dir
    // gives b.pkg, not an empty text, when there is no parent. A path that ends in a separator has
    // an empty base name.
    const Case cases[] = {
        {L"C:\\a\\b.exe", L"C:\\a", L"b.exe"},
        {L"C:\\a\\", L"C:\\a", L""},
        {L"C:/a/b.pkg", L"C:/a", L"b.pkg"},
        {L"C:\\a/b\\c.pkg", L"C:\\a/b", L"c.pkg"},
        {L"b.pkg", L"b.pkg", L"b.pkg"},
        {L"", L"", L""},
        {L"\\", L"", L""},
        {L"D:\\games\\my game\\Duskmarrow (USA).pkg", L"D:\\games\\my game", L"Duskmarrow (USA).pkg"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parent_dir(c.path), c.parent) << narrow(c.path);
        EXPECT_EQ(base_name(c.path), c.base) << narrow(c.path);
    }
}

TEST(paths, a_directory_does_not_count_as_an_existing_file)
{
    TempDir dir;
    write_file(dir / L"file.txt", "x");
    // The folder has a file's name, so only the kind of entry on disk can tell the two apart.
    make_dirs(dir / L"folder.txt");
    EXPECT_TRUE(file_exists(dir / L"file.txt"));
    EXPECT_FALSE(file_exists(dir / L"folder.txt"));
    EXPECT_FALSE(file_exists(dir / L"missing.txt"));
    EXPECT_TRUE(dir_exists(dir / L"folder.txt"));
    EXPECT_FALSE(dir_exists(dir / L"file.txt"));
}

TEST(game_folder, an_executable_two_levels_down_finds_the_release_folder)
{
    TempDir r;
    write_file(r / L"tools\\install.py", "# installer\n");
    make_dirs(r / L"bin\\sub");
    // No executable is ever written here: the search works from the path's text and looks on disk
    // for tools\install.py.
    EXPECT_EQ(find_game_root(r / L"bin\\sub\\DuskLauncher.exe"), r.path());
    EXPECT_EQ(find_game_root(r / L"bin\\DuskLauncher.exe"), r.path());
    EXPECT_EQ(find_game_root(r / L"DuskLauncher.exe"), r.path());
}

TEST(game_folder, the_nearest_release_folder_wins)
{
    TempDir r;
    write_file(r / L"tools\\install.py", "# outer\n");
    write_file(r / L"inner\\tools\\install.py", "# inner\n");
    // Both folders are within reach, inner one level above bin and the outer one two levels above,
    // so the search has to go upwards from the executable and stop at the first match.
    EXPECT_EQ(find_game_root(r / L"inner\\bin\\DuskLauncher.exe"), r / L"inner");
}

TEST(game_folder, three_levels_up_is_too_far_and_the_executable_folder_counts)
{
    TempDir r;
    write_file(r / L"tools\\install.py", "# installer\n");
    make_dirs(r / L"a\\b\\c");
    // The folders c, b and a are looked at and hold no installer. The one that does is a level
    // further, so the answer falls back to c, where the executable is.
    EXPECT_EQ(find_game_root(r / L"a\\b\\c\\DuskLauncher.exe"), r / L"a\\b\\c");
}

TEST(game_folder, a_directory_named_install_py_does_not_count)
{
    TempDir r;
    make_dirs(r / L"tools\\install.py");
    make_dirs(r / L"bin");
    EXPECT_EQ(find_game_root(r / L"bin\\DuskLauncher.exe"), r / L"bin");
}

TEST(start_up, the_settings_switch_is_found_anywhere_in_the_command_line)
{
    EXPECT_TRUE(is_settings_start(L"--settings"));
    EXPECT_TRUE(is_settings_start(L"\"C:\\x\\DuskLauncher.exe\" --settings"));
    // The switch is matched as a plain piece of text, with letters on either side allowed, but
    // upper and lower case must agree.
    EXPECT_TRUE(is_settings_start(L"x--settingsy"));
    EXPECT_FALSE(is_settings_start(L"--Settings"));
    EXPECT_FALSE(is_settings_start(L""));
    EXPECT_FALSE(is_settings_start(nullptr));
}
