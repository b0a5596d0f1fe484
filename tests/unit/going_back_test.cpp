// The two ways back, over real game folders: the previous version put back after a real
// update and the newer one kept to go forward again, the backups of the saves listed and one
// of them restored, by keys, controller and mouse; and every refusal, which changes nothing.
// ctest: desktop (the list is drawn in a real window for the mouse)
#include "support.h"
#include "zip_writer.h"
#include "menu/backup_list.h"
#include "menu/catalogue.h"
#include "menu/model.h"
#include "menu/mouse.h"
#include "menu/navigation.h"
#include "render/render.h"
#include "shell/gamepad.h"
#include "shell/shell.h"
#include "update/apply.h"
#include "update/moves.h"
#include "update/restore.h"
#include "update/trust.h"
#include "update/update.h"
#include "install/install.h"
#include "game/game.h"
#include <gtest/gtest.h>
#include <functional>

static const char *const kSlot1 = "slot one", *const kSlot2 = "slot two";

// A 0.0.7 game folder with saves, a file of the player's own, and a launcher.
class going_back : public ::testing::Test {
  protected:
    TempDir root;
    std::wstring exe = root / L"DuskLauncher.exe";
    std::wstring error;
    Tree old_release, new_release, saves;

    void SetUp() override
    {
        start_menu_in(root.path());
        write_file(exe, "old launcher");
        write_file(root / L"version.txt", "0.0.7");
        write_file(root / L"tools\\install.py", "old installer");
        write_file(root / L"python\\lib\\a.py", "old a");
        write_file(root / L"only-here.txt", "the old release had this");
        write_file(root / L"mods\\mine.txt", "the player's own");
        write_file(root / L"config.ini", "[user]\r\n");
        write_file(root / L"gamedata\\slot1.sav", kSlot1);
        write_file(root / L"gamedata\\sub\\slot2.sav", kSlot2);
        old_release = release_files(root.path());
        saves = files_under(root / L"gamedata");
    }

    // A real update to 0.0.8: the package, its renames, and the restart that follows.
    void update_to_0_0_8(bool with_launcher = true)
    {
        const std::string t = "DuskCellforge-0.0.8/";
        std::vector<ZipItem> items = {
            {t + "version.txt", "0.0.8"},           {t + "tools/install.py", "new installer"},
            {t + "python/lib/a.py", "new a"},       {t + "python/x.dll", "a library"},  // new in a folder there already
            {t + "docs/readme.txt", "what is new"},                                     // a new folder
            {t + "new-top.txt", "new at the top"}};
        if (with_launcher) items.push_back({t + "DuskLauncher.exe", "new launcher"});
        prepare_update_folder();
        std::string package = make_zip(items);
        write_file(update_folder() + L"\\release.zip", package);
        ASSERT_TRUE(apply_package(L"v0.0.8", {L"", sign_bytes("key1", package), ""}, exe, error)) << narrow(error);
        restart();
        new_release = release_files(root.path());
        ASSERT_NE(new_release, old_release);
    }

    // What the restart does: the waiting launcher takes the running one's name, and the next
    // start finishes the change.
    void restart()
    {
        if (file_exists(exe + L".new")) {
            ASSERT_TRUE(MoveFileExW((exe + L".new").c_str(), exe.c_str(), MOVEFILE_REPLACE_EXISTING));
        }
        EXPECT_EQ(settle_changes_at_start(exe), L"");
        EXPECT_FALSE(file_exists(journal_path()));
    }

    std::vector<std::wstring> backups(const std::wstring& pattern)
    {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW fd;
        HANDLE h = FindFirstFileW((root / (L"save-backups\\" + pattern)).c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) return names;
        do names.push_back(root / (L"save-backups\\" + std::wstring(fd.cFileName)));
        while (FindNextFileW(h, &fd));
        FindClose(h);
        return names;
    }
};

TEST_F(going_back, the_kept_release_goes_back_and_the_newer_one_is_kept_to_go_forward_again)
{
    update_to_0_0_8();
    ASSERT_TRUE(previous_release_kept());
    build_menu();
    EXPECT_EQ(item(L"System", L"Previous version").value(), L"Go back to v0.0.7");
    EXPECT_EQ(item_index(L"System", L"Previous version"), item_index(L"System", L"Check for updates") + 1);

    ASSERT_TRUE(go_back(exe, error)) << narrow(error);
    // the running launcher keeps its name; the kept one waits for the restart, as after an update
    EXPECT_EQ(read_file(exe), "new launcher");
    EXPECT_EQ(read_file(exe + L".new"), "old launcher");
    std::vector<std::wstring> before = backups(L"*_before_restore_v0.0.7");
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(files_under(before[0]), saves) << "the saves backed up first";

    restart();
    EXPECT_EQ(release_files(root.path()), old_release) << "0.0.7 whole: what 0.0.8 added is gone";
    EXPECT_EQ(files_under(root / L"gamedata"), saves);
    EXPECT_EQ(read_file(root / L"previous-release\\version.txt"), "0.0.8");
    EXPECT_EQ(read_file(root / L"previous-release\\DuskLauncher.exe"), "new launcher");
    EXPECT_EQ(read_file(root / L"previous-release\\docs\\readme.txt"), "what is new");
    EXPECT_EQ(version_text(), L"v0.0.7");
    build_menu();
    EXPECT_EQ(item(L"System", L"Previous version").value(), L"Go forward again to v0.0.8");

    // forward again is the same walk
    ASSERT_TRUE(go_back(exe, error)) << narrow(error);
    restart();
    EXPECT_EQ(release_files(root.path()), new_release);
    EXPECT_EQ(files_under(root / L"gamedata"), saves);
    EXPECT_EQ(read_file(root / L"previous-release\\version.txt"), "0.0.7");
    EXPECT_EQ(read_file(root / L"previous-release\\DuskLauncher.exe"), "old launcher");
    EXPECT_EQ(backups(L"*_before_restore_v0.0.8").size(), 1u);
    EXPECT_EQ(backups(L"*_before_restore_v0.0.7").size(), 1u) << "nothing in save-backups goes";
}

TEST_F(going_back, a_release_that_brought_no_launcher_goes_back_with_the_running_one)
{
    update_to_0_0_8(false);
    ASSERT_TRUE(go_back(exe, error)) << narrow(error);
    EXPECT_FALSE(file_exists(exe + L".new"));
    EXPECT_FALSE(file_exists(journal_path())) << "nothing waits for the restart";
    EXPECT_EQ(release_files(root.path()), old_release);
    EXPECT_TRUE(previous_release_kept());
}

TEST_F(going_back, a_refusal_before_the_first_rename_leaves_the_release_and_the_backups_as_they_are)
{
    update_to_0_0_8();
    const struct {
        const char* what;
        std::function<void(const std::wstring& root)> set_up;
        const wchar_t* says;
    } cases[] = {
        {"no room", [](const std::wstring&) { g_free_space = [](const std::wstring&) -> uint64_t { return 1 << 20; }; },
         L"There is not enough free space on drive"},
        {"a change waits for a start",
         [](const std::wstring&) { write_file(journal_path(), "DuskLauncher journal 1\n"); },
         L"The last update is not finished yet."},
        // a name put in by hand that the journal could not hold, so no start could walk it back
        {"a name no journal holds",
         [](const std::wstring& r) {
             std::wstring path = L"\\\\?\\" + r + L"\\previous-release\\CON.txt";
             HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
             ASSERT_NE(f, INVALID_HANDLE_VALUE) << "the test needs a file named CON.txt";
             CloseHandle(f);
         },
         L"The previous version cannot be put back, so nothing was changed: previous-release holds CON.txt, a name "
         L"the launcher cannot keep track of."},
    };
    for (const auto& c : cases) {
        c.set_up(root.path());
        EXPECT_FALSE(go_back(exe, error)) << c.what;
        EXPECT_EQ(error.rfind(c.says, 0), 0u) << c.what << ": " << narrow(error);
        EXPECT_EQ(release_files(root.path()), new_release) << c.what;
        EXPECT_TRUE(backups(L"*_before_restore_*").empty()) << c.what;
        EXPECT_FALSE(file_exists(exe + L".new")) << c.what;
        EXPECT_TRUE(previous_release_kept()) << c.what;
        g_free_space = free_space_of;
        DeleteFileW(journal_path().c_str());
        DeleteFileW((L"\\\\?\\" + root.path() + L"\\previous-release\\CON.txt").c_str());
    }
}

// The path a step of the change under way moves its source to, as its journal says; empty
// when there is no such step.
static std::wstring destination_of_step(size_t step)
{
    Journal j;
    if (!load_journal(j) || step >= j.steps.size()) return L"";
    return join_path(g_root, j.steps[step].to);
}

TEST_F(going_back, a_rename_refused_on_the_way_undoes_it_all_and_says_so)
{
    update_to_0_0_8();
    // the aside of new-top.txt is taken once the next previous release is in place, as a file
    // held open makes Windows refuse a rename
    g_after_step = [](const std::wstring& path) {
        if (path == release_path(kPreviousFolder) && dir_exists(path))
            write_file(join_path(path, L"new-top.txt"), "in the way");
    };
    EXPECT_FALSE(go_back(exe, error));
    g_after_step = nullptr;
    EXPECT_EQ(error, L"1 files could not be replaced. Close the game and try again.");
    EXPECT_EQ(release_files(root.path()), new_release);
    EXPECT_TRUE(previous_release_kept());
    EXPECT_EQ(read_file(root / L"previous-release\\version.txt"), "0.0.7");
    EXPECT_FALSE(file_exists(exe + L".new"));
    EXPECT_FALSE(file_exists(journal_path()));
    EXPECT_FALSE(dir_exists(update_folder() + L"\\returning"));
    EXPECT_EQ(files_under(root / L"gamedata"), saves);
}

TEST_F(going_back, the_item_shows_only_while_a_release_is_kept)
{
    build_menu();
    EXPECT_EQ(item_index(L"System", L"Previous version"), -1) << "no previous release";
    write_file(root / L"previous-release\\version.txt", "0.0.6");
    build_menu();
    EXPECT_EQ(item_index(L"System", L"Previous version"), -1) << "a version without the plan that kept it";
    update_to_0_0_8();
    build_menu();
    EXPECT_NE(item_index(L"System", L"Previous version"), -1);
    EXPECT_NE(item_index(L"System", L"Restore saves"), -1) << "always there";
}

// ---------------------------------------------------------------------------
// the backups of the saves, as plain data
// ---------------------------------------------------------------------------

TEST(backup_names, the_launcher_s_names_read_and_say_what_they_were_made_before)
{
    const struct {
        const wchar_t* name;
        bool whole;
        int32_t number;
        const wchar_t* before;
    } cases[] = {
        {L"2025-03-09_141502_before_v0.0.8", true, 1, L"before v0.0.8"},
        {L"2025-03-09_141502_before_v0.0.8_2", true, 2, L"before v0.0.8"},
        {L"2025-03-09_141502_before_restore_v0.0.7", true, 1, L"before restoring v0.0.7"},
        {L"2025-03-09_141502_before_restore_v0.0.7_12", true, 12, L"before restoring v0.0.7"},
        {L"2025-03-09_141502_before_restore", true, 1, L"before restoring saves"},
        {L"2025-03-09_141502_before_restore_3", true, 3, L"before restoring saves"},
        {L"2025-03-09_141502_changed_during_update", true, 1, L"written during an update"},
        {L"2025-03-09_141502_before_v0.0.8_incomplete", false, 0, L""},  // still being made
        {L"2025-03-09_141502_before_restore_incomplete", false, 0, L""},
        {L"2025-03-09_141502_before_", false, 0, L""},
        {L"2025-03-09_141502_after_v0.0.8", false, 0, L""},
        {L"2025-3-09_141502_before_v0.0.8", false, 0, L""},
        {L"my old saves", false, 0, L""},
        {L"2025-03-09_141502", false, 0, L""},
    };
    for (const auto& c : cases) {
        SaveBackup b;
        ASSERT_EQ(read_backup_name(c.name, b), c.whole) << narrow(c.name);
        if (!c.whole) continue;
        EXPECT_EQ(b.number, c.number) << narrow(c.name);
        EXPECT_EQ(backup_before_text(b), c.before) << narrow(c.name);
        EXPECT_EQ(backup_when_text(b), L"2025-03-09  14:15:02");
    }
}

TEST(backup_names, newest_first_by_the_time_in_the_name_then_its_number_then_when_it_was_made)
{
    auto backup = [](const wchar_t* name, uint64_t created) {
        SaveBackup b;
        EXPECT_TRUE(read_backup_name(name, b)) << narrow(name);
        b.created = created;
        return b;
    };
    std::vector<SaveBackup> v = {
        backup(L"2024-12-31_235959_before_v0.0.7", 9), backup(L"2025-03-09_141502_before_v0.0.8", 1),
        backup(L"2025-03-09_141502_changed_during_update", 5), backup(L"2025-03-09_141502_before_v0.0.8_2", 2),
        backup(L"2025-11-01_080000_before_restore", 0)};
    sort_newest_first(v);
    std::vector<std::wstring> names;
    for (const SaveBackup& b : v) names.push_back(b.name);
    EXPECT_EQ(names,
              (std::vector<std::wstring>{L"2025-11-01_080000_before_restore", L"2025-03-09_141502_before_v0.0.8_2",
                                         L"2025-03-09_141502_changed_during_update", L"2025-03-09_141502_before_v0.0.8",
                                         L"2024-12-31_235959_before_v0.0.7"}));
}

// ---------------------------------------------------------------------------
// the list and the restore, in a real window
// ---------------------------------------------------------------------------

class restore_saves : public going_back {
  protected:
    static void SetUpTestSuite() { prepare_window_and_drawing(); }
    std::wstring older, newer;
    void SetUp() override
    {
        going_back::SetUp();
        // two backups as updates made them, and what the launcher would never list
        older = root / L"save-backups\\2025-01-02_030405_before_v0.0.7";
        newer = root / L"save-backups\\2025-03-09_141502_before_v0.0.8";
        write_file(older + L"\\slot1.sav", "from January");
        write_file(newer + L"\\slot1.sav", "from March");
        write_file(newer + L"\\sub\\slot2.sav", "March two");
        write_file(root / L"save-backups\\2025-04-01_000000_before_v0.0.9_incomplete\\slot1.sav", "half");
        write_file(root / L"save-backups\\copied by hand\\slot1.sav", "mine");
        write_file(root / L"save-backups\\2025-05-01_000000_before_v1.0.0", "a file, not a folder");
        open_launcher_window();
    }
    void TearDown() override { close_launcher_window(); }
    // The worker's end, taken by the main loop.
    static void let_the_worker_end()
    {
        for (int i = 0; i < 1000 && update_running(); i++) Sleep(20);
        ASSERT_FALSE(update_running()) << "the restore did not end";
        poll_update();
    }
};

TEST_F(restore_saves, the_list_shows_whole_backups_newest_first_with_what_they_were_made_before_and_their_size)
{
    choose_restore_saves();
    ASSERT_EQ(g_mode, Mode::Backups);
    ASSERT_EQ(g_backups.rows.size(), 2u) << "the incomplete one, a name of the player's and a file are left out";
    EXPECT_EQ(g_backups.rows[0].name, L"2025-03-09_141502_before_v0.0.8");
    EXPECT_EQ(g_backups.rows[1].name, L"2025-01-02_030405_before_v0.0.7");
    EXPECT_EQ(g_backups.sel, 0);
    EXPECT_EQ(backup_detail(g_backups.rows[0]), L"before v0.0.8 \u00B7 19 bytes");
    draw_frame();
    ListPanel l = list_panel_of(backup_panel_list(g_backups));
    EXPECT_EQ(l.visible, 2);
    EXPECT_EQ(g_targets.mode, Mode::Backups);
    ASSERT_EQ(g_targets.boxes.size(), 3u) << "two rows and the panel";
}

TEST_F(restore_saves, a_backup_chosen_by_keys_or_controller_takes_the_saves_place_and_they_are_kept)
{
    for (bool controller : {false, true}) {
        choose_restore_saves();
        ASSERT_EQ(g_mode, Mode::Backups);
        // the oldest, at the end: the first round's restore added a newer one
        int32_t last = (int32_t)g_backups.rows.size() - 1;
        for (int32_t i = 0; i < last + 2; i++) {
            if (controller) act_on_pad(kPadDown);
            else on_key(Key::Down);
        }
        ASSERT_EQ(g_backups.sel, last) << "the list does not wrap";
        EXPECT_EQ(g_backups.rows[last].name, L"2025-01-02_030405_before_v0.0.7");
        if (controller) act_on_pad(kPadA);
        else on_key(Key::Select);
        ASSERT_EQ(g_mode, Mode::Confirm);
        EXPECT_EQ(g_msg_title, L"Restore these saves?");
        EXPECT_NE(g_msg_text.find(L"2025-01-02  03:04:05 (before v0.0.7)"), std::wstring::npos) << narrow(g_msg_text);
        Tree saves_now = files_under(root / L"gamedata");
        if (controller) act_on_pad(kPadA);
        else on_key(Key::Select);
        EXPECT_EQ(g_mode, Mode::Updating) << "the panel shows while it runs";
        let_the_worker_end();
        ASSERT_EQ(g_mode, Mode::Message);
        EXPECT_EQ(g_msg_title, L"Restore saves");
        EXPECT_EQ(g_msg_text.rfind(L"Your saves from 2025-01-02  03:04:05 are back. The saves you had are kept in "
                                   L"save-backups as ",
                                   0),
                  0u)
            << narrow(g_msg_text);
        EXPECT_EQ(files_under(root / L"gamedata"), files_under(older));
        std::vector<std::wstring> kept = backups(L"*_before_restore*");
        ASSERT_EQ(kept.size(), controller ? 2u : 1u);
        EXPECT_EQ(files_under(kept.back()), saves_now) << "the saves before, whole";
        EXPECT_EQ(read_file(older + L"\\slot1.sav"), "from January") << "the backup itself stays";
        EXPECT_TRUE(dir_exists(root / L"save-backups\\copied by hand"));
        EXPECT_FALSE(dir_exists(update_folder() + L"\\saves"));
        EXPECT_FALSE(file_exists(journal_path()));
        on_key(Key::Select);
    }
}

TEST_F(restore_saves, the_wheel_moves_the_highlight_a_click_chooses_and_no_or_back_change_nothing)
{
    choose_restore_saves();
    draw_frame();
    SendMessageW(g_hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)-120), 0);
    EXPECT_EQ(g_backups.sel, 1);
    SendMessageW(g_hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)120), 0);
    EXPECT_EQ(g_backups.sel, 0);
    SendMessageW(g_hwnd, WM_MOUSEMOVE, 0, target_point(Target::Row, 1));
    EXPECT_EQ(g_backups.sel, 1) << "hovering highlights";
    SendMessageW(g_hwnd, WM_LBUTTONDOWN, MK_LBUTTON, target_point(Target::Row, 1));
    ASSERT_EQ(g_mode, Mode::Confirm) << "a click chooses";
    draw_frame();
    SendMessageW(g_hwnd, WM_LBUTTONDOWN, MK_LBUTTON, target_point(Target::No));
    EXPECT_EQ(g_mode, Mode::Menu);

    for (Key close : {Key::Back, Key::Left}) {
        choose_restore_saves();
        on_key(close);
        EXPECT_EQ(g_mode, Mode::Menu);
    }
    EXPECT_EQ(files_under(root / L"gamedata"), saves);
    EXPECT_TRUE(backups(L"*_before_restore*").empty());
}

TEST_F(restore_saves, a_backup_gone_since_or_no_room_leaves_the_saves_as_they_are)
{
    choose_restore_saves();
    on_key(Key::Select);  // the March backup
    ASSERT_EQ(g_mode, Mode::Confirm);
    remove_tree(newer);
    on_key(Key::Select);
    let_the_worker_end();
    EXPECT_EQ(g_msg_text, L"That backup is no longer there. Choose another one.");

    g_free_space = [](const std::wstring&) -> uint64_t { return 1 << 20; };
    choose_restore_saves();
    on_key(Key::Select);
    on_key(Key::Select);
    let_the_worker_end();
    EXPECT_EQ(g_msg_text.rfind(L"There is not enough free space on drive ", 0), 0u);
    EXPECT_NE(g_msg_text.find(L" to restore these saves."), std::wstring::npos) << narrow(g_msg_text);
    EXPECT_EQ(files_under(root / L"gamedata"), saves);
    EXPECT_TRUE(backups(L"*_before_restore*").empty());
}

TEST_F(restore_saves, a_refused_rename_of_the_saves_leaves_them_in_place_and_says_so)
{
    // the saves' folder cannot be moved aside (on Windows: a program holds a file in it); here
    // its destination is taken the moment the journal says what it is
    g_after_step = [](const std::wstring& path) {
        std::wstring aside = destination_of_step(0);
        if (path == journal_path() && !aside.empty()) CreateDirectoryW(aside.c_str(), nullptr);
    };
    std::wstring kept_as;
    EXPECT_FALSE(restore_backup(L"2025-01-02_030405_before_v0.0.7", kept_as, error));
    g_after_step = nullptr;
    EXPECT_EQ(error, L"Your saves could not be restored, so they were left as they are. Close any program that has "
                     L"them open, then try again.");
    EXPECT_EQ(files_under(root / L"gamedata"), saves);
    EXPECT_EQ(read_file(older + L"\\slot1.sav"), "from January");
    EXPECT_FALSE(dir_exists(update_folder() + L"\\saves"));
    EXPECT_FALSE(file_exists(journal_path()));
}

TEST_F(restore_saves, without_saves_a_backup_goes_in_and_nothing_is_set_aside)
{
    remove_tree(root / L"gamedata");
    std::wstring kept_as;
    ASSERT_TRUE(restore_backup(L"2025-01-02_030405_before_v0.0.7", kept_as, error)) << narrow(error);
    EXPECT_EQ(kept_as, L"");
    EXPECT_EQ(files_under(root / L"gamedata"), files_under(older));
}

// ---------------------------------------------------------------------------
// the refusals of both items
// ---------------------------------------------------------------------------

static LRESULT CALLBACK plain_window(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

TEST_F(going_back, neither_item_runs_while_the_game_an_installation_an_update_or_a_change_is_under_way)
{
    update_to_0_0_8();
    write_file(root / L"save-backups\\2025-01-02_030405_before_v0.0.7\\slot1.sav", "from January");
    Tree backups_before = files_under(root / L"save-backups");
    WNDCLASSW game_class = {};
    game_class.lpfnWndProc = plain_window;
    game_class.hInstance = GetModuleHandleW(nullptr);
    game_class.lpszClassName = kGameWindowClass;
    RegisterClassW(&game_class);
    HWND game = nullptr;
    const struct {
        const char* what;
        std::function<void()> begin, end;
        const wchar_t* says;
    } conditions[] = {
        {"the game runs",
         [&] {
             game =
                 CreateWindowW(kGameWindowClass, L"DuskCellforge", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
         },
         [&] { DestroyWindow(game); }, L"The game is running. Close the game first, then try again."},
        {"the overlay is up", [] { g_overlay = true; }, [] { g_overlay = false; },
         L"The game is running. Close the game first, then try again."},
        {"an installation runs",
         [] {
             std::lock_guard<std::mutex> lock(g_inst.mutex);
             g_inst.running = true;
         },
         [] {
             std::lock_guard<std::mutex> lock(g_inst.mutex);
             g_inst.running = false;
         },
         L"The installation is still running. Let it finish, or stop it, then try again."},
        {"a check or an update runs",
         [] {
             std::lock_guard<std::mutex> lock(g_upd.mutex);
             g_upd.running = true;
         },
         [] {
             std::lock_guard<std::mutex> lock(g_upd.mutex);
             g_upd.running = false;
         },
         L"An update is under way. Let it finish, then try again."},
        {"a change waits for a start", [] { write_file(journal_path(), "DuskLauncher journal 1\n"); },
         [] { DeleteFileW(journal_path().c_str()); },
         L"The last update is not finished yet. Close the launcher, open it again, then try again."},
    };
    const struct {
        const wchar_t* item;
        void (*action)();
    } items[] = {{L"Previous version", choose_previous_version}, {L"Restore saves", choose_restore_saves}};
    for (const auto& c : conditions) {
        for (const auto& i : items) {
            g_mode = Mode::Menu;
            c.begin();
            i.action();
            EXPECT_EQ(g_mode, Mode::Message) << c.what << ", " << narrow(i.item);
            EXPECT_EQ(g_msg_title, i.item) << c.what;
            EXPECT_EQ(g_msg_text, c.says) << c.what << ", " << narrow(i.item);
            c.end();
        }
        // asked before the condition began, Yes is refused too
        g_mode = Mode::Menu;
        choose_previous_version();
        ASSERT_EQ(g_mode, Mode::Confirm);
        c.begin();
        on_key(Key::Select);
        EXPECT_EQ(g_msg_text, c.says) << c.what << ", Yes";
        c.end();
        EXPECT_EQ(release_files(root.path()), new_release) << c.what;
        EXPECT_EQ(files_under(root / L"save-backups"), backups_before) << c.what;
        EXPECT_EQ(files_under(root / L"gamedata"), saves) << c.what;
    }
    UnregisterClassW(kGameWindowClass, GetModuleHandleW(nullptr));
}
