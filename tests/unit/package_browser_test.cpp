// The package browser over a real tree and a real window: the rows it takes from its
// workers, where the highlight goes and stays, rows still downloading, the keys, the
// scrolling, its panel and its clicks, what choosing does (launcher.ini for the game, nothing
// at all on Back), and a slow drive, which holds back only itself.
// ctest: desktop
#include "install/install.h"
#include "install/package_search.h"
#include "menu/catalogue.h"
#include "menu/model.h"
#include "menu/navigation.h"
#include "menu/mouse.h"
#include "menu/package_browser.h"
#include "render/render.h"
#include "settings/settings.h"
#include "shell/gamepad.h"
#include "shell/shell.h"
#include "support.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>

// Checks the browser at two levels: plain PackageBrowser values filled through add_found, and the
// global g_browser opened by choose_package or add_dlc over a throwaway tree. Search roots come
// through the replaceable function g_search_roots, so g_tree and g_slow_tree must be set before a
// browser opens. Workers put what they find into a SearchRun under its mutex, and polling moves it
// into g_browser.rows, where sorting, merging and highlighting take place. In either kind of test,
// sel counts package rows from 0 and a sel equal to rows.size() means Other location.
static std::wstring g_tree;  // the throwaway tree the browser's search looks in
static std::vector<SearchRoot> tree_roots(const std::wstring&) { return {{g_tree, 2}}; }

// Leaves size and identity at their defaults, so rows made here can only be matched by path unless
// a test fills in id. The written value serves only for ordering: the larger number is the newer
// file.
static FoundPackage package(const wchar_t* path, uint64_t written, bool chosen = false, bool downloading = false)
{
    FoundPackage p;
    p.path = path;
    p.folder = L"Downloads";
    p.written = written;
    p.chosen = chosen;
    p.downloading = downloading;
    return p;
}

// A browser whose search goes on, as opening one leaves it.
static PackageBrowser searching()
{
    PackageBrowser b;
    // This flag decides whether add_found may still choose a highlight. While it is true an
    // untouched highlight can jump to a better row; once false, the highlight keeps to what it was
    // on.
    b.searching = true;
    return b;
}

// ---------------------------------------------------------------------------
// rows and highlight, as plain data
// ---------------------------------------------------------------------------

TEST(package_browser_rows, rows_arrive_newest_first_and_the_highlight_goes_to_the_stored_file_until_the_player_moves)
{
    PackageBrowser b = searching();
    EXPECT_EQ(b.sel, 0) << "with nothing found yet, Other location is the only row";
    add_found(b, {package(L"C:\\a\\old.pkg", 100)});
    EXPECT_EQ(b.sel, 0);
    // The rows become newest (300), stored (200), old (100), so the stored file is at index 1. The
    // 250 row added later pushes it to index 2, which is why the last check looks the row up
    // through sel instead of expecting a fixed number.
    add_found(b, {package(L"C:\\a\\stored.pkg", 200, true), package(L"C:\\a\\newest.pkg", 300)});
    ASSERT_EQ(b.rows.size(), 3u);
    EXPECT_EQ(b.rows[0].path, L"C:\\a\\newest.pkg");
    EXPECT_EQ(b.rows[2].path, L"C:\\a\\old.pkg");
    EXPECT_EQ(b.sel, 1) << "the stored file is highlighted";
    add_found(b, {package(L"C:\\a\\newer.pkg", 250)});
    EXPECT_EQ(b.rows[b.sel].path, L"C:\\a\\stored.pkg") << "and stays so as newer rows come in above it";
}

TEST(package_browser_rows, once_moved_the_highlight_stays_on_its_row_or_on_other_location)
{
    PackageBrowser b = searching();
    add_found(b, {package(L"C:\\a\\one.pkg", 100), package(L"C:\\a\\two.pkg", 200)});
    b.sel = 1;
    // Both fields are set by hand here, with no key pressed. Index 1 is one.pkg, the older of two
    // rows; three.pkg then sorts to the top, so sel has to become 2 to stay on the same file.
    b.moved = true;
    add_found(b, {package(L"C:\\a\\three.pkg", 300)});
    EXPECT_EQ(b.rows[b.sel].path, L"C:\\a\\one.pkg");
    // Other location has no entry in rows, so its index must grow with the list. It is 3 here;
    // four.pkg is the oldest and takes index 3 itself, and a sel left alone would silently point
    // at that package.
    b.sel = (int32_t)b.rows.size();
    add_found(b, {package(L"C:\\a\\four.pkg", 50)});
    EXPECT_EQ(b.sel, (int32_t)b.rows.size()) << "still on Other location";
}

TEST(package_browser_rows, once_the_search_is_done_a_late_row_never_moves_the_highlight)
{
    PackageBrowser b = searching();
    add_found(b, {package(L"C:\\a\\one.pkg", 100)});
    b.searching = false;  // done with what it had at 2 s
    // The result is newer (300), one (100), stored (50). The highlighted one.pkg moves from index
    // 0 to 1, so keeping the highlight means changing sel, even after the search is done.
    add_found(b, {package(L"E:\\slow\\newer.pkg", 300), package(L"E:\\slow\\stored.pkg", 50, true)});
    ASSERT_EQ(b.rows.size(), 3u);
    EXPECT_EQ(b.rows[b.sel].path, L"C:\\a\\one.pkg") << "neither the newer row nor the stored one takes it";
    PackageBrowser none = searching();
    // With no rows, sel 0 stands for Other location. The late file takes index 0, so sel must step
    // to 1 or the highlight would pass to a package the player never picked.
    none.searching = false;
    add_found(none, {package(L"E:\\slow\\late.pkg", 300)});
    EXPECT_EQ(none.sel, 1) << "Other location, highlighted while nothing was found, stays so";
}

TEST(package_browser_rows, a_file_two_workers_find_is_one_row_and_keeps_the_mark_of_the_stored_file)
{
    PackageBrowser b = searching();
    FoundPackage by_drive = package(L"Z:\\home\\me\\Downloads\\game.pkg", 200);
    FoundPackage by_link = package(L"C:\\users\\me\\Downloads\\game.pkg", 200, true);
    // An equal id makes two different paths one file. The copy that comes second is dropped as a
    // row, but its chosen mark has to pass to the row already there; otherwise the stored file
    // would go unmarked whenever its other path was found first.
    by_drive.id = by_link.id = {7, 42};
    add_found(b, {package(L"C:\\a\\newest.pkg", 300), by_drive});
    add_found(b, {by_link});
    ASSERT_EQ(b.rows.size(), 2u);
    EXPECT_TRUE(b.rows[1].chosen) << "the path that was stored reached it second";
    EXPECT_EQ(b.sel, 1);
    // without an identity the same path in other capitals is the same file
    add_found(b, {package(L"c:\\A\\NEWEST.PKG", 300)});
    EXPECT_EQ(b.rows.size(), 2u);
}

TEST(package_browser_rows, a_file_still_downloading_is_listed_but_never_highlighted)
{
    PackageBrowser b = searching();
    // The download is the newest, so it sorts to index 0 and the automatic highlight must skip it.
    // That leaves index 1 here, and in the last case below, where the download is the only row, 1
    // is rows.size() and so Other location.
    add_found(b, {package(L"C:\\d\\new.pkg", 300, false, true), package(L"C:\\d\\whole.pkg", 200),
                  package(L"C:\\d\\older.pkg", 100)});
    EXPECT_EQ(b.sel, 1) << "the newest whole file, not the download";
    PackageBrowser stored = searching();
    add_found(stored, {package(L"C:\\d\\new.pkg", 300, true, true), package(L"C:\\d\\whole.pkg", 200)});
    EXPECT_EQ(stored.sel, 1) << "not even when it is the file stored";
    PackageBrowser only = searching();
    add_found(only, {package(L"C:\\d\\new.pkg", 300, false, true)});
    EXPECT_EQ(only.sel, 1) << "Other location, when nothing else is whole";
    EXPECT_EQ(package_detail(only.rows[0]), L"Downloads \u00B7 still downloading");
}

TEST(package_browser_rows, the_list_scrolls_just_enough_to_keep_the_highlight_in_view)
{
    // The first visible row stays between 0 and count minus visible, which is 4 for 12 rows with 8
    // in view. A highlight below the view gives sel - visible + 1, so sel 8 gives 1; a highlight
    // above the view becomes the first row itself; a starting value of 9 is pulled back to 4.
    const struct {
        int32_t first, sel, count, visible, expect;
    } cases[] = {
        {0, 0, 3, 8, 0},    // shorter than the panel: never scrolls
        {0, 7, 12, 8, 0},   // the last row in view
        {0, 8, 12, 8, 1},   // one past it: one step
        {4, 11, 12, 8, 4},  // the end of the list
        {4, 2, 12, 8, 2},   // above the view: it comes to the top
        {9, 11, 12, 8, 4},  // never past the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(scroll_to_show(c.first, c.sel, c.count, c.visible), c.expect) << c.first << " " << c.sel;
}

TEST(package_browser_rows, a_row_reads_its_folder_and_size)
{
    FoundPackage p = package(L"C:\\Users\\me\\Downloads\\Duskmarrow.pkg", 1);
    // Divided by 1073741824 this is a hair under 4.1, so the expected text also shows that the one
    // decimal is rounded: cutting it off would read 4.0.
    p.size = 4402341478ull;
    EXPECT_EQ(package_detail(p), L"Downloads \u00B7 4.1 GB");
}

TEST(package_browser_rows, the_browser_is_a_list_of_eight_rows_in_view_with_its_status_and_other_location_apart)
{
    PackageBrowser b;
    // The browser holds only a pointer to its kind, so the kind has to outlive every use of b; a
    // static object does.
    static const PackageKind kind = {Text::game_package_browser, Text::game_package_filter, L"*.pkg", nullptr, nullptr};
    b.kind = &kind;
    b.searching = true;
    PanelList l = browser_list(b);
    EXPECT_EQ(l.status, tr(Text::looking_for_packages));
    // The status text pushes Other location down by its own height plus the gap. One line counts
    // as 30; the longer text for an empty result, checked further down, counts as 76.
    EXPECT_EQ(list_panel_of(l).status_top + 30 + kApartGap, list_panel_of(l).apart_top);
    EXPECT_EQ(l.apart.title, tr(Text::other_location)) << "set apart below the list";
    EXPECT_EQ(l.most, kBrowserRowsInView);
    EXPECT_TRUE(l.details);

    b.searching = false;
    l = browser_list(b);
    EXPECT_EQ(l.status, tr(Text::no_packages_found));
    EXPECT_EQ(list_panel_of(l).status_top + 76 + kApartGap, list_panel_of(l).apart_top) << "three lines of text";

    // These rows go straight into the vector, past add_found, so the loop itself must keep the
    // order: written falls from 100 to 81, newest first. Only p3 carries the stored mark.
    for (int i = 0; i < 20; i++)
        b.rows.push_back(package((L"C:\\d\\p" + std::to_wstring(i) + L".pkg").c_str(), 100 - i, i == 3));
    b.first = 2;
    l = browser_list(b);
    EXPECT_TRUE(l.status.empty());
    ListPanel panel = list_panel_of(l);
    EXPECT_EQ(panel.visible, kBrowserRowsInView);
    EXPECT_LE(panel.bottom, kPanelsBottom);
    EXPECT_EQ(l.first, 2);
    // The index given to row counts from the top of the whole list, not from the first visible
    // row: with first at 2, row(3) is still p3.pkg.
    PanelRow row = l.row(3);
    EXPECT_EQ(row.title, L"p3.pkg");
    EXPECT_EQ(row.detail, package_detail(b.rows[3]));
    EXPECT_TRUE(row.checked) << "the stored file";
    EXPECT_FALSE(l.row(4).checked);
}

// ---------------------------------------------------------------------------
// the browser in the launcher, over a real tree and a real window
// ---------------------------------------------------------------------------

class browser : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { prepare_window_and_drawing(); }
    void SetUp() override
    {
        start_menu_in(dir.path());
        write_file(dir / L"version.txt", "0.0.7\n");
        g_tree = dir / L"Downloads";
        // Limits the search to the throwaway tree, so packages that lie on the machine running the
        // tests cannot add rows. It must be in place before a test opens a browser.
        g_search_roots = tree_roots;
        g_cat_pos = (float)g_cat;
        g_hwnd = create_main_window(GetModuleHandleW(nullptr));
        ShowWindow(g_hwnd, SW_SHOW);
    }
    void TearDown() override
    {
        // The search goes first, so that nothing more is taken from its workers while the rest is
        // torn down. The render target is then released while its window still exists, and the
        // IsWindow check allows for a window that is already gone.
        stop_package_search();
        release_render_target();
        if (IsWindow(g_hwnd)) DestroyWindow(g_hwnd);
        g_hwnd = nullptr;
    }
    // Lets the worker finish and the browser take all it found, as the main loop would.
    static void let_search_end()
    {
        // A failed ASSERT leaves only this helper, not the test that called it, so the test goes
        // on with its own checks while the failure stays recorded. The macro also needs a function
        // that returns void.
        let_package_search_end();
        ASSERT_FALSE(g_browser.searching);
    }
    // Game package: opens the game's browser and lets its search end.
    static void open_game_browser()
    {
        choose_package();
        let_search_end();
    }
    // Writes first and sets the time afterwards, because writing would renew the time and upset
    // the expected order. The content must not be empty: an empty file is left out of the results
    // unless a download of it lies beside it.
    std::wstring put(const std::wstring& rel, uint64_t written)
    {
        std::wstring p = g_tree + L"\\" + rel;
        write_file(p, "PKG");
        set_written(p, written);
        return p;
    }
    TempDir dir;
};

TEST_F(browser, game_package_opens_the_browser_at_once_and_its_rows_come_from_the_search)
{
    std::wstring newest = put(L"Duskmarrow (USA).pkg", 133000000000000000ull);
    put(L"old\\older.pkg", 130000000000000000ull);
    // The zip is the newest file of the three, so if the pattern let it through it would be row 0
    // and both the count and the first path would be wrong.
    put(L"costumes.zip", 134000000000000000ull);
    // Called directly instead of through open_game_browser, which would end the search before the
    // searching flag could be seen.
    choose_package();
    EXPECT_EQ(g_mode, Mode::Browse);
    EXPECT_TRUE(g_browser.searching) << "opening does not wait for the search";
    let_search_end();
    ASSERT_EQ(g_browser.rows.size(), 2u) << "the game's browser lists .pkg files only";
    EXPECT_EQ(g_browser.rows[0].path, newest);
    EXPECT_EQ(g_browser.sel, 0);
}

TEST_F(browser, select_stores_the_highlighted_package_in_launcher_ini_and_closes)
{
    put(L"new.pkg", 133000000000000000ull);
    std::wstring older = put(L"sub\\older.pkg", 130000000000000000ull);
    open_game_browser();
    // The highlight starts on new.pkg at index 0, so one Down reaches the older package. Storing
    // that one shows that Select takes the highlighted row and not simply the newest.
    on_key(Key::Down);
    on_key(Key::Select);
    EXPECT_EQ(g_mode, Mode::Menu);
    EXPECT_EQ(read_package_path(), older);
}

TEST_F(browser, a_package_choice_that_cannot_be_stored_is_told_and_the_item_shows_what_is_stored)
{
    std::wstring pkg = put(L"new.pkg", 133000000000000000ull);
    write_package_path(L"C:\\kept\\mine.pkg");
    // Set only after the earlier path is stored, since that write has to succeed. The mark is
    // cleared again right after Select, before any check, so a failing check cannot leave a
    // read-only file behind in the folder to be removed.
    SetFileAttributesW(g_ini.c_str(), FILE_ATTRIBUTE_READONLY);
    open_game_browser();
    on_key(Key::Select);
    SetFileAttributesW(g_ini.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(g_mode, Mode::Message);
    EXPECT_EQ(g_msg_text, L"The setting could not be saved, because launcher.ini in the game folder is read-only. "
                          L"Clear its read-only mark, then choose the setting again.");
    EXPECT_EQ(read_package_path(), L"C:\\kept\\mine.pkg");
    EXPECT_EQ(package_value_text(), L"mine.pkg");
}

TEST_F(browser, the_stored_package_is_checked_and_highlighted_even_under_another_path)
{
    put(L"new.pkg", 133000000000000000ull);
    std::wstring stored = put(L"sub\\stored.pkg", 130000000000000000ull);
    // the same file as stored under a path of another spelling
    std::wstring upper = stored;
    for (wchar_t& c : upper) c = (wchar_t)towupper(c);
    write_package_path(upper);
    open_game_browser();
    ASSERT_EQ(g_browser.rows.size(), 2u);
    // The stored file is the older of the two, so index 1 can only come from its mark; without a
    // match between the two spellings the highlight would rest on new.pkg at 0.
    EXPECT_EQ(g_browser.sel, 1);
    EXPECT_TRUE(g_browser.rows[1].chosen);
    EXPECT_FALSE(g_browser.rows[0].chosen);
}

TEST_F(browser, up_and_down_stop_at_the_ends_and_back_or_left_change_nothing)
{
    put(L"a.pkg", 133000000000000000ull);
    put(L"b.pkg", 132000000000000000ull);
    write_package_path(L"C:\\kept\\mine.pkg");
    // Taken after the path is stored and compared as whole file content after each close, so even
    // a rewrite of the same setting in another form would be noticed.
    std::string before = read_file(g_ini);
    for (Key close : {Key::Back, Key::Left}) {
        open_game_browser();
        on_key(Key::Up);
        EXPECT_EQ(g_browser.sel, 0);
        // Right must neither move nor close. Five Downs then follow, more than the two steps that
        // exist, so sel can only end at 2 if the highlight stops at Other location instead of
        // wrapping round.
        on_key(Key::Right);
        for (int i = 0; i < 5; i++) on_key(Key::Down);
        EXPECT_EQ(g_browser.sel, 2) << "Other location is the last row";
        EXPECT_EQ(g_mode, Mode::Browse);
        on_key(close);
        EXPECT_EQ(g_mode, Mode::Menu);
        EXPECT_EQ(read_file(g_ini), before);
    }
}

TEST_F(browser, nothing_found_leaves_other_location_alone_highlighted)
{
    // The test puts no file in the tree, so rows stays empty and Other location has index 0. It is
    // the first and last row at once, and Down has nowhere to go.
    open_game_browser();
    EXPECT_TRUE(g_browser.rows.empty());
    EXPECT_EQ(g_browser.sel, 0);
    on_key(Key::Down);
    EXPECT_EQ(g_browser.sel, 0);
}

TEST_F(browser, a_long_list_scrolls_with_the_highlight)
{
    // Each file is a little older than the one before, so the rows stand in the order p0 to p11
    // whatever order the folder lists them in.
    for (int i = 0; i < 12; i++) put(L"p" + std::to_wstring(i) + L".pkg", 133000000000000000ull - i * 1000000ull);
    open_game_browser();
    ASSERT_EQ(g_browser.rows.size(), 12u);
    for (int i = 0; i < 10; i++) on_key(Key::Down);
    EXPECT_EQ(g_browser.sel, 10);
    // Eight rows fit, so with the highlight at 10 the first visible row is 10 - 8 + 1 = 3. On the
    // way back the view stays put until the highlight passes its top, and then follows it to 0.
    EXPECT_EQ(g_browser.first, 3);
    for (int i = 0; i < 10; i++) on_key(Key::Up);
    EXPECT_EQ(g_browser.first, 0);
}

TEST_F(browser, add_dlc_before_the_game_is_installed_still_says_so_and_opens_nothing)
{
    add_dlc();
    EXPECT_EQ(g_mode, Mode::Message);
    EXPECT_EQ(g_msg_title, L"Install the game first");
}

TEST_F(browser, add_dlc_lists_zips_and_packages)
{
    // Must come before add_dlc, which otherwise shows a message instead of the browser, as the
    // test above checks. The text file below is the newest in the tree, so it would take row 0 if
    // the DLC pattern let it in.
    install_game(dir.path());
    put(L"costumes.zip", 134000000000000000ull);
    put(L"theme.pkg", 133000000000000000ull);
    put(L"readme.txt", 135000000000000000ull);
    add_dlc();
    EXPECT_EQ(g_mode, Mode::Browse);
    let_search_end();
    ASSERT_EQ(g_browser.rows.size(), 2u);
    EXPECT_EQ(base_name(g_browser.rows[0].path), L"costumes.zip");
    EXPECT_EQ(tr(g_browser.kind->title), L"Choose the DLC (its zip with the .pkg)");
}

TEST_F(browser, the_drawn_browser_records_its_rows_then_other_location_then_the_panel)
{
    put(L"new.pkg", 133000000000000000ull);
    put(L"older.pkg", 130000000000000000ull);
    open_game_browser();
    // Drawing is what fills g_targets, so the boxes can be read only after a frame. Two packages,
    // Other location and the panel make the four expected.
    draw_frame();
    ASSERT_NE(g_rt, nullptr);
    ASSERT_EQ(g_targets.boxes.size(), 4u);
    EXPECT_EQ(g_targets.mode, Mode::Browse);
    ListPanel l = list_panel_of(browser_list(g_browser));
    const TargetBox& second = g_targets.boxes[1];
    // Rows are 50 apart and a row's box starts 4 above its text, so the second row's box begins at
    // rows_top + 1 * 50 - 4.
    EXPECT_FLOAT_EQ(second.y0, l.rows_top + 50 - 4);
    EXPECT_EQ(std::make_pair(second.what, second.row), std::make_pair(Target::Row, 1));
    EXPECT_EQ(g_targets.boxes[2].row, 2) << "Other location, after the packages";
    EXPECT_FLOAT_EQ(g_targets.boxes[2].y0, l.apart_top - 4);
    EXPECT_GE(g_targets.boxes[2].y0 - second.y1, kApartGap) << "set apart from the list";
    EXPECT_EQ(g_targets.boxes[3].what, Target::Panel);
}

TEST_F(browser, the_mouse_highlights_a_row_under_it_a_click_chooses_and_beside_the_panel_is_back)
{
    put(L"new.pkg", 133000000000000000ull);
    std::wstring older = put(L"older.pkg", 130000000000000000ull);
    open_game_browser();
    // target_point needs the boxes of a drawn frame, so each opened browser is drawn before the
    // mouse is used on it.
    draw_frame();
    SendMessageW(g_hwnd, WM_MOUSEMOVE, 0, target_point(Target::Row, 1));
    EXPECT_EQ(g_browser.sel, 1) << "hovering moves the highlight";
    EXPECT_EQ(g_mode, Mode::Browse);
    // The x of 1195 lies inside the panel but outside the row boxes, at the height of the first
    // row. Such a click must count neither as a choice nor as Back.
    SendMessageW(g_hwnd, WM_LBUTTONDOWN, MK_LBUTTON,
                 client_point(1195, (g_targets.boxes[0].y0 + g_targets.boxes[0].y1) / 2));
    EXPECT_EQ(g_mode, Mode::Browse) << "a click on the panel beside the rows does nothing";
    SendMessageW(g_hwnd, WM_LBUTTONDOWN, MK_LBUTTON, target_point(Target::Row, 0));
    EXPECT_EQ(g_mode, Mode::Menu) << "one click chooses";
    EXPECT_EQ(read_package_path(), g_browser.rows[0].path);

    for (UINT back : {(UINT)WM_LBUTTONDOWN, (UINT)WM_RBUTTONDOWN}) {
        open_game_browser();
        draw_frame();
        // The left click lands beside the panel, while the right one lands on the older package's
        // row. If a right-click were taken as a choice, that package would be stored, which the
        // last check in the loop rules out.
        SendMessageW(g_hwnd, back, 0, back == WM_LBUTTONDOWN ? client_point(400, 600) : target_point(Target::Row, 1));
        EXPECT_EQ(g_mode, Mode::Menu) << "a click beside the panel, or a right-click anywhere, is Back";
        EXPECT_NE(read_package_path(), older);
    }
}

TEST_F(browser, wheel_turns_move_the_highlight)
{
    put(L"a.pkg", 133000000000000000ull);
    put(L"b.pkg", 132000000000000000ull);
    open_game_browser();
    // The turn is a signed number in the high word of wParam, 120 for one notch, and negative
    // means towards the user. The casts keep the bits of -120 (0xFF88) when it is packed as an
    // unsigned word.
    SendMessageW(g_hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)-120), 0);
    EXPECT_EQ(g_browser.sel, 1);
    SendMessageW(g_hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(g_browser.sel, 0);
}

TEST_F(browser, the_controllers_directions_move_and_left_closes_while_a_and_b_are_select_and_back)
{
    put(L"a.pkg", 133000000000000000ull);
    std::wstring b = put(L"b.pkg", 132000000000000000ull);
    open_game_browser();
    act_on_pad(kPadDown);
    EXPECT_EQ(g_browser.sel, 1);
    // Up returns to 0 and Down to 1 again, so the check after Right shows that all three earlier
    // presses worked and that Right itself changed nothing.
    act_on_pad(kPadUp);
    act_on_pad(kPadDown);
    act_on_pad(kPadRight);
    EXPECT_EQ(g_browser.sel, 1);
    act_on_pad(kPadLeft);
    EXPECT_EQ(g_mode, Mode::Menu);
    EXPECT_EQ(read_package_path(), L"");

    open_game_browser();
    act_on_pad(kPadB);
    EXPECT_EQ(g_mode, Mode::Menu);
    open_game_browser();
    act_on_pad(kPadDown);
    act_on_pad(kPadA);
    EXPECT_EQ(read_package_path(), b);
}

TEST_F(browser, keys_the_mouse_and_a_click_pass_over_a_file_still_downloading)
{
    std::wstring whole = put(L"whole.pkg", 132000000000000000ull);
    put(L"older.pkg", 131000000000000000ull);
    std::wstring partial = g_tree + L"\\new.pkg";
    // An empty file with a .part file beside it is what counts as a download in progress. Its time
    // is the newest, so it takes row 0, above whole.pkg (1), older.pkg (2) and Other location (3).
    write_file(partial, "");
    set_written(partial, 134000000000000000ull);
    write_file(partial + L".part", "PK");
    open_game_browser();
    ASSERT_EQ(g_browser.rows.size(), 3u);
    ASSERT_TRUE(g_browser.rows[0].downloading);
    EXPECT_EQ(g_browser.sel, 1);
    on_key(Key::Up);
    EXPECT_EQ(g_browser.sel, 1) << "Up stops below it";
    on_key(Key::Down);
    on_key(Key::Down);
    EXPECT_EQ(g_browser.sel, 3) << "Other location";
    draw_frame();
    SendMessageW(g_hwnd, WM_MOUSEMOVE, 0, target_point(Target::Row, 0));
    EXPECT_EQ(g_browser.sel, 3) << "the mouse over it highlights nothing";
    // The highlight is on Other location at this point. A click on the download must not fall
    // through to the highlighted row either, so the browser has to stay open.
    SendMessageW(g_hwnd, WM_LBUTTONDOWN, MK_LBUTTON, target_point(Target::Row, 0));
    EXPECT_EQ(g_mode, Mode::Browse) << "a click on it chooses nothing";
    SendMessageW(g_hwnd, WM_LBUTTONDOWN, MK_LBUTTON, target_point(Target::Row, 1));
    EXPECT_EQ(read_package_path(), whole);
}

// A drive that takes its time with every look-up, on a drive of its own: the tree is reached
// through Z:, which maps the Linux root under Wine, while the fast tree is on C:.
static std::wstring g_slow_tree;
// The two trees are on different drive letters, and a root off the system drive gets a worker of
// its own. That split is what lets the fast tree finish while the slow one waits.
static std::vector<SearchRoot> slow_and_fast_roots(const std::wstring&) { return {{g_slow_tree, 1}, {g_tree, 1}}; }

// Turns a Windows path into the same place under Z: by asking Wine for its Unix path. On Windows
// itself kernel32 has no such function, so the result is empty and callers skip their test.
static std::wstring through_the_root_drive(const std::wstring& path)
{
    typedef char*(CDECL * UnixPathFn)(const wchar_t*);
    auto unix_path = reinterpret_cast<UnixPathFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* p = unix_path ? unix_path(path.c_str()) : nullptr;
    if (!p) return L"";
    std::wstring out = L"Z:" + std::wstring(p, p + strlen(p));
    // Wine allocates the returned string on the process heap and leaves it to the caller to free.
    // The text has already been copied into out.
    HeapFree(GetProcessHeap(), 0, p);
    for (wchar_t& c : out)
        if (c == L'/') c = L'\\';
    return out;
}

// Polls as the main loop does until the test holds, for at most ms.
static bool poll_until(const std::function<bool()>& test, uint32_t ms)
{
    // Counts only the sleeps, 20 ms a round, so the real wait may be longer than ms: 10000 means
    // up to 500 polls. The test is asked once more at the end, after the last sleep.
    for (uint32_t waited = 0; waited < ms; waited += 20) {
        poll_package_browser();
        if (test()) return true;
        Sleep(20);
    }
    return test();
}

static bool has_row(const std::wstring& name)
{
    for (const FoundPackage& p : g_browser.rows)
        if (base_name(p.path) == name) return true;
    return false;
}

// Adds a second tree, reached through Z:, whose one package is the newest of all. If it arrived in
// time it would be highlighted, so the tests can tell a late row from an early one.
class slow_drive : public browser {
  protected:
    void SetUp() override
    {
        // The base set-up must run first: it makes the window, sets g_tree and installs
        // tree_roots, which is replaced further down.
        browser::SetUp();
        std::wstring slow = dir / L"External";
        write_file(slow + L"\\from the slow drive.pkg", "PKG");
        set_written(slow + L"\\from the slow drive.pkg", 135000000000000000ull);  // the newest
        g_slow_tree = through_the_root_drive(slow);
        // A skip in SetUp leaves this function at once and the test body does not run, but
        // TearDown still does, so the window made above is destroyed as usual.
        if (g_slow_tree.empty()) GTEST_SKIP() << "no drive maps the Linux root";
        g_search_roots = slow_and_fast_roots;
        put(L"mine.pkg", 133000000000000000ull);
    }
};

TEST_F(slow_drive, holds_back_only_itself_and_its_late_rows_never_move_the_highlight)
{
    g_search_bounds.ms = 300;  // the browser is done with what it has after 300 ms
    // Each look-up under g_slow_tree now takes 2000 ms, far past the 300 ms bound. Both settings
    // have to be made before choose_package starts the search.
    g_slow_lookups = {2000, g_slow_tree};
    choose_package();
    ASSERT_TRUE(poll_until([] { return !g_browser.searching && has_row(L"mine.pkg"); }, 10000));
    EXPECT_FALSE(has_row(L"from the slow drive.pkg")) << "its first listing alone takes 2 s";
    EXPECT_EQ(base_name(g_browser.rows[g_browser.sel].path), L"mine.pkg");
    // the slow drive's worker has its own 300 ms from its first answer, at 2 s: it looks up
    // the file its listing found, which takes 2 s more
    ASSERT_TRUE(poll_until([] { return has_row(L"from the slow drive.pkg"); }, 15000));
    // The late row sorts in at index 0 and pushes mine.pkg from 0 to 1, so sel has to change for
    // the highlight to stay on the same file.
    EXPECT_EQ(base_name(g_browser.rows[0].path), L"from the slow drive.pkg") << "the newest, at the top";
    EXPECT_EQ(base_name(g_browser.rows[g_browser.sel].path), L"mine.pkg") << "the highlight stayed";
}

TEST_F(slow_drive, at_the_real_bounds_the_browser_is_done_at_2_s_while_the_slow_drive_still_looks)
{
    g_slow_lookups = {5000, g_slow_tree};
    choose_package();
    // A copy of the shared pointer keeps the run alive for the checks below, whatever the browser
    // does with its own.
    std::shared_ptr<SearchRun> run = g_search.run;
    ASSERT_TRUE(run);
    EXPECT_EQ(run->ms, 2000u);
    // search_done is told the time instead of reading a clock, so the edge can be checked to the
    // millisecond without waiting: 1999 is too early and 2000 is enough.
    EXPECT_FALSE(search_done(*run, run->started + 1999)) << "the slow worker is still on its first look-up";
    EXPECT_TRUE(search_done(*run, run->started + 2000));
    ASSERT_TRUE(poll_until([] { return !g_browser.searching; }, 10000));
    EXPECT_TRUE(has_row(L"mine.pkg"));
    // The slow worker is still running and may change the run at any moment, so its count is read
    // under the mutex.
    std::lock_guard<std::mutex> lock(run->mutex);
    EXPECT_EQ(run->workers_left, 1u) << "done, with the slow drive still at its first listing";
}

TEST_F(slow_drive, a_stopped_search_takes_nothing_more_and_its_workers_end_on_their_own)
{
    g_slow_lookups = {1000, g_slow_tree};
    choose_package();
    // Taken before Back, because closing the browser lets go of g_search.run and the workers could
    // not be watched afterwards.
    std::shared_ptr<SearchRun> run = g_search.run;
    on_key(Key::Back);  // the browser closes: its search stops
    EXPECT_EQ(g_mode, Mode::Menu);
    EXPECT_FALSE(g_search.run) << "nothing waited for the worker";
    // Waits at most 500 * 20 ms = 10 s. The lock sits in a block of its own so that it is released
    // before the sleep; held through it, it would keep the worker from reporting its end.
    for (int i = 0; i < 500; i++) {
        {
            std::lock_guard<std::mutex> lock(run->mutex);
            if (run->workers_left == 0) break;
        }
        Sleep(20);
    }
    std::lock_guard<std::mutex> lock(run->mutex);
    EXPECT_EQ(run->workers_left, 0u) << "each worker ends at its next look-up";
    for (const FoundPackage& p : run->found) EXPECT_NE(base_name(p.path), L"from the slow drive.pkg");
}

TEST_F(browser, the_same_folder_through_two_drives_is_one_row_marked_as_stored_by_either_path)
{
    std::wstring pkg = put(L"game.pkg", 133000000000000000ull);
    g_slow_tree = through_the_root_drive(g_tree);
    if (g_slow_tree.empty()) GTEST_SKIP() << "no drive maps the Linux root";
    g_search_roots = slow_and_fast_roots;  // no look-up is slow here: the same tree twice
    // Stores the Z: path while the C: path may be the one that becomes the row. One marked row is
    // right either way, because both paths lead to one file and the mark survives the merge.
    write_package_path(g_slow_tree + L"\\game.pkg");
    open_game_browser();
    ASSERT_EQ(g_browser.rows.size(), 1u);
    EXPECT_TRUE(g_browser.rows[0].chosen);
    EXPECT_EQ(g_browser.sel, 0);
}

// Builds the root from the folder each search is given, unlike tree_roots, so two searches started
// one after the other look in separate trees.
static std::vector<SearchRoot> release_downloads(const std::wstring& release)
{
    return {{release + L"\\Downloads", 2}};
}

class package_browser_search : public fresh_launcher {};

TEST_F(package_browser_search, a_new_search_drops_what_the_one_before_it_still_finds)
{
    TempDir a, b;
    // Fifty subfolders give the first search many look-ups, so that it still has work left when
    // the second one replaces it.
    for (int i = 0; i < 50; i++) write_file(a / (L"Downloads\\f" + std::to_wstring(i) + L"\\old.pkg"), "P");
    write_file(b / L"Downloads\\new.pkg", "P");
    g_search_roots = release_downloads;
    start_package_search(a.path(), L"*.pkg", L"");
    std::shared_ptr<SearchRun> first = g_search.run;
    // The third argument is the stored package's path, which is why the only file found here must
    // come back marked as chosen.
    start_package_search(b.path(), L"*.pkg", b / L"Downloads\\new.pkg");
    std::shared_ptr<SearchRun> second = g_search.run;
    ASSERT_NE(first, second);
    for (int i = 0; i < 1000; i++) {
        {
            // Both counts are read under their own mutexes, and both locks end with the block,
            // before the sleep, so the workers can go on. The wait is at most 1000 * 10 ms = 10 s.
            std::lock_guard<std::mutex> one(first->mutex), two(second->mutex);
            if (first->workers_left == 0 && second->workers_left == 0) break;
        }
        Sleep(10);
    }
    std::lock_guard<std::mutex> one(first->mutex), two(second->mutex);
    EXPECT_TRUE(first->stopped);
    EXPECT_LT(first->found.size(), 50u) << "the first stopped at its next look-up";
    ASSERT_EQ(second->found.size(), 1u);
    EXPECT_EQ(base_name(second->found[0].path), L"new.pkg");
    EXPECT_TRUE(second->found[0].chosen);
}
