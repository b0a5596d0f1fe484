// The menu without a window: the catalogue's texts, what every key does in every screen,
// the picker storing into a real config.ini, the click hit test and the frame's arithmetic.
#include "game/game.h"
#include "menu/catalogue.h"
#include "menu/model.h"
#include "menu/navigation.h"
#include "render/render.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support.h"
#include "update/download.h"
#include "update/update.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

// Drives the launcher's menu through its global state and checks what comes out, with no window
// open. The fixture starts the menu in a temporary folder. A test then puts g_cat, g_cats, g_mode
// or g_upd into a state, sends input through on_key, click_menu or an item's action, and reads the
// same globals and config.ini back. The catalogue is built from g_overlay and the game folder when
// build_menu runs, so a test that changes either must rebuild before it looks. A derived fixture
// swaps in a small catalogue of counting items. The layout, easing and clock tests need no
// fixture, since they pass plain numbers to functions.
class menu : public ::testing::Test {
  protected:
    // The version file is written after the menu has started, yet the About tests expect 0.0.7, so
    // the version has to be read when a text is asked for. Its line end must not reach that text.
    void SetUp() override
    {
        start_menu_in(dir.path());
        write_file(dir / L"version.txt", "0.0.7\r\n");
    }
    // Sets the flag alone; no update thread starts. The lock ends with the function, so a
    // following on_key can take the same non-recursive mutex.
    static void set_update_running(bool running)
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        g_upd.running = running;
    }
    // Selects the category and the item of those labels.
    static void select(const std::wstring& category, const std::wstring& label)
    {
        g_cat = category_index(category);
        // Stops a -1 from being used as an index on the next line. A fatal assertion returns from
        // this helper but not from the calling test, which carries on with the failure recorded.
        ASSERT_GE(g_cat, 0) << narrow(category);
        g_cats[g_cat].sel = item_index(category, label);
        ASSERT_GE(g_cats[g_cat].sel, 0) << narrow(label);
    }
    TempDir dir;
};

// ---------------------------------------------------------------------------
// catalogue
// ---------------------------------------------------------------------------

TEST_F(menu, every_category_and_item_has_a_name_and_every_item_a_value_and_an_action)
{
    // Both catalogues are checked, because the overlay's differs from the menu's. The flag takes
    // effect at build_menu, hence the rebuild in each pass.
    for (bool overlay : {false, true}) {
        SCOPED_TRACE(overlay ? "in the overlay" : "in the menu");
        g_overlay = overlay;
        build_menu();
        ASSERT_EQ(g_cats.size(), 5u);
        for (const Category& c : g_cats) {
            EXPECT_FALSE(c.label.empty());
            EXPECT_NE(c.icon, 0) << narrow(c.label);
            // One label gives one index. If two categories at 1 and 3 shared a label, the lookup
            // could match the position of one of them at most, and the other would fail here. The
            // items are checked the same way below.
            EXPECT_EQ(category_index(c.label), &c - g_cats.data()) << narrow(c.label) << " twice";
            EXPECT_FALSE(c.items.empty()) << narrow(c.label);
            for (const Item& i : c.items) {
                EXPECT_FALSE(i.label.empty()) << narrow(c.label);
                EXPECT_NE(i.icon, 0) << narrow(i.label);
                EXPECT_EQ(item_index(c.label, i.label), &i - c.items.data()) << narrow(i.label) << " twice";
                // Fatal, because calling an empty std::function throws. The value is called two
                // lines down; the action is only checked for being there, as running it could open
                // a dialog or start work.
                ASSERT_TRUE(i.value) << narrow(i.label);
                ASSERT_TRUE(i.action) << narrow(i.label);
                EXPECT_FALSE(i.value().empty()) << narrow(i.label);
            }
        }
    }
}

TEST_F(menu, a_game_not_installed_opens_on_installation_and_an_installed_one_on_game)
{
    EXPECT_EQ(g_cats[g_cat].label, L"Installation");
    install_game(dir.path());
    // A rebuild keeps the category it is on, as the rebuild test below shows for System, so the
    // index is put back to 0 before building.
    g_cat = 0;
    build_menu();
    EXPECT_EQ(g_cats[g_cat].label, L"Game");
}

TEST_F(menu, settings_holds_the_settings_then_controls_and_back_to_game_first_in_the_overlay)
{
    const std::vector<Item>& settings = g_cats[category_index(L"Settings")].items;
    // The one extra row is Controls. The loop below also fixes the order: row i of the menu is
    // setting i of g_settings.
    ASSERT_EQ(settings.size(), g_settings.size() + 1);
    for (size_t i = 0; i < g_settings.size(); i++) EXPECT_EQ(settings[i].label, g_settings[i].label) << i;
    EXPECT_EQ(settings.back().label, L"Controls");
    g_overlay = true;
    build_menu();
    // Fetched again, since the rebuild destroys the old items and the first reference must not be
    // used after it. Back to game takes row 0 here, which moves setting i to row i + 1.
    const std::vector<Item>& overlay = g_cats[category_index(L"Settings")].items;
    ASSERT_EQ(overlay.size(), g_settings.size() + 2);
    EXPECT_EQ(overlay[0].label, L"Back to game");
    EXPECT_EQ(overlay[1].label, g_settings[0].label);
    g_overlay = false;
    build_menu();
    EXPECT_EQ(g_cats[category_index(L"Settings")].items.size(), g_settings.size() + 1);
    // A label that is not in the category gives -1, so this shows the overlay's row went with the
    // rebuild.
    EXPECT_EQ(item_index(L"Settings", L"Back to game"), -1);
}

TEST_F(menu, a_rebuild_keeps_the_current_category_with_its_first_item_selected)
{
    select(L"System", L"Support the project");
    int32_t system = g_cat;
    // Puts the float position on the selected row as well, as if its slide had ended. Both values
    // are then away from 0, and the zeros expected below can come only from the rebuild.
    g_cats[system].sel_pos = (float)g_cats[system].sel;
    install_game(dir.path());
    build_menu();
    EXPECT_EQ(g_cat, system);
    EXPECT_EQ(g_cats[system].sel, 0);
    EXPECT_EQ(g_cats[system].sel_pos, 0.0f);
}

TEST_F(menu, value_texts_of_settings_about_and_fixed_items)
{
    // With no config.ini in the folder the setting reads Windowed. The text is the choice's label,
    // a middle dot between spaces, then the setting's hint.
    EXPECT_EQ(item(L"Settings", L"Screen").value(),
              L"Windowed   \u00B7   F11 or Alt+Enter also switches it in the game.");
    EXPECT_EQ(item(L"System", L"About").value(), L"Duskmarrow Cellforge v0.0.7. Windows only.");
    EXPECT_EQ(item(L"System", L"Game folder").value(), dir.path());
    EXPECT_EQ(item(L"System", L"Support the project").value(), L"github.com/sponsors/jvarden");
    EXPECT_EQ(item(L"System", L"Quit").value(), L"Close the launcher");
    EXPECT_EQ(item(L"Settings", L"Controls").value(), L"Keyboard and controller buttons");
    EXPECT_EQ(item(L"DLC", L"Add DLC").value(), L"A DLC's zip with its .pkg, or the .pkg");
}

TEST_F(menu, about_and_controls_open_three_line_messages)
{
    item(L"System", L"About").action();
    EXPECT_EQ(g_mode, Mode::Message);
    EXPECT_EQ(g_msg_title, L"About");
    std::wstring about = g_msg_text;
    // Two line breaks make three lines. The substr below relies on there being a first line end to
    // cut at.
    ASSERT_EQ(std::count(about.begin(), about.end(), L'\n'), 2);
    EXPECT_EQ(about.substr(0, about.find(L'\n')), L"Duskmarrow Cellforge v0.0.7");
    EXPECT_NE(about.find(L"not affiliated"), std::wstring::npos);

    // The action was called directly and no key closed its message, so the mode is put back by
    // hand before the second dialog.
    g_mode = Mode::Menu;
    item(L"Settings", L"Controls").action();
    EXPECT_EQ(g_msg_title, L"Controls");
    EXPECT_EQ(std::count(g_msg_text.begin(), g_msg_text.end(), L'\n'), 2);
    EXPECT_EQ(g_msg_text.substr(g_msg_text.rfind(L'\n') + 1),
              L"In the game: F1 settings, F11 or Alt+Enter fullscreen.");
}

// ---------------------------------------------------------------------------
// keys in the menu
// ---------------------------------------------------------------------------

// Three categories of 2, 0 and 3 items; Select on an item counts its runs.
class menu_keys : public menu {
  protected:
    // The base SetUp goes first, because it fills g_cats with the real catalogue that is replaced
    // here. Items are numbered across the categories: A holds 0 and 1, C holds 2 to 4, so row j of
    // C counts in runs[2 + j]. The actions keep a pointer to this fixture and must not run once
    // the test has ended.
    void SetUp() override
    {
        menu::SetUp();
        auto counted = [this](int n) {
            return Item{L"item", L'x', [] { return std::wstring(); }, [this, n] { runs[n]++; }};
        };
        g_cats = {{L"A", L'a', {counted(0), counted(1)}},
                  {L"B", L'b', {}},
                  {L"C", L'c', {counted(2), counted(3), counted(4)}}};
    }
    int runs[5] = {};
};

// Each case clears every selection, sets one, sends one key and looks at the category it started
// in. From C's row 1, Left leads to B while C keeps row 1, so a category remembers its selection.
// In the empty B, Up and Down leave the selection at 0 and must not reach -1 or 1.
TEST_F(menu_keys, arrows_move_without_wrapping_and_back_jumps_to_the_first_item)
{
    struct Case {
        int cat, sel;
        Key key;
        int cat_after, sel_after;
    };
    // clang-format off
    const Case cases[] = {
        {0, 0, Key::Left, 0, 0},   {0, 0, Key::Right, 1, 0},  {2, 1, Key::Right, 2, 1}, {2, 1, Key::Left, 1, 1},
        {0, 0, Key::Up, 0, 0},     {0, 0, Key::Down, 0, 1},   {0, 1, Key::Down, 0, 1},  {2, 2, Key::Up, 2, 1},
        {2, 2, Key::Back, 2, 0},   {2, 0, Key::Back, 2, 0},   {1, 0, Key::Down, 1, 0},  {1, 0, Key::Up, 1, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        g_cat = c.cat;
        for (Category& k : g_cats) k.sel = 0;
        g_cats[c.cat].sel = c.sel;
        on_key(c.key);
        EXPECT_EQ(g_cat, c.cat_after) << c.cat << "/" << c.sel << " key " << (int)c.key;
        EXPECT_EQ(g_cats[c.cat].sel, c.sel_after) << c.cat << "/" << c.sel << " key " << (int)c.key;
        EXPECT_EQ(g_mode, Mode::Menu);
    }
}

TEST_F(menu_keys, select_runs_the_selected_item_and_does_nothing_in_an_empty_category)
{
    g_cat = 2;
    g_cats[2].sel = 1;
    on_key(Key::Select);
    g_cat = 1;
    on_key(Key::Select);
    // Row 1 of C is item 3. The Select sent in the empty B adds nothing to any counter.
    EXPECT_EQ(runs[3], 1);
    EXPECT_EQ(runs[0] + runs[1] + runs[2] + runs[4], 0);
}

// Who still holds the action's capture once the rebuild has destroyed the old items; read
// through statics, since the closure itself may be gone by then.
static std::weak_ptr<int> g_capture_watch;
static bool g_capture_alive_after_rebuild = false;

// The action destroys the very item that holds it. If on_key called it in place, the closure would
// be gone while its body was still running, so on_key has to run a copy. The shared_ptr makes that
// copy visible through its reference count.
TEST_F(menu_keys, an_action_that_rebuilds_the_menu_is_safe)
{
    auto capture = std::make_shared<int>(7);
    g_capture_watch = capture;
    // The body does not use the captured pointer. Naming it in the capture list ties the count to
    // the life of the closure and its copies.
    g_cats[0].items[0].action = [capture] {
        build_menu();
        // only a copy of this action that outlives the rebuild keeps the capture alive
        g_capture_alive_after_rebuild = !g_capture_watch.expired();
    };
    // Drops the test's own reference. From here on the closure in the menu and copies of it are
    // what keep the value alive; left in place, this reference would make the check pass without a
    // copy.
    capture.reset();
    g_cat = 0;
    on_key(Key::Select);
    EXPECT_TRUE(g_capture_alive_after_rebuild) << "the action ran on after the rebuild destroyed it";
    EXPECT_EQ(g_cats.size(), 5u);
    EXPECT_TRUE(g_capture_watch.expired()) << "the copy goes once the action is done";
}

// ---------------------------------------------------------------------------
// dialogs
// ---------------------------------------------------------------------------

TEST_F(menu, a_message_closes_on_select_or_back_only)
{
    const struct {
        Key key;
        Mode after;
    } cases[] = {
        {Key::Left, Mode::Message}, {Key::Right, Mode::Message}, {Key::Up, Mode::Message},
        {Key::Down, Mode::Message}, {Key::Select, Mode::Menu},   {Key::Back, Mode::Menu},
    };
    for (const auto& c : cases) {
        // Opened anew in each pass, because Select and Back close it.
        message(L"T", L"text");
        int cat = g_cat;
        on_key(c.key);
        EXPECT_EQ(g_mode, c.after) << (int)c.key;
        EXPECT_EQ(g_cat, cat) << "a key in a dialog does not reach the menu";
    }
}

// Select stands for Yes and Back for No. The arrows neither close the dialog nor pick an answer,
// so yes stays 0 until the second dialog.
TEST_F(menu, confirm_yes_runs_its_action_after_closing_and_no_only_closes)
{
    int yes = 0;
    confirm(L"Q?", L"text", [&] { yes++; });
    on_key(Key::Up);
    on_key(Key::Right);
    EXPECT_EQ(g_mode, Mode::Confirm);
    on_key(Key::Back);
    EXPECT_EQ(g_mode, Mode::Menu);
    EXPECT_EQ(yes, 0);

    confirm(L"Q?", L"text", [&] {
        yes++;
        EXPECT_EQ(g_mode, Mode::Menu) << "the dialog is closed before Yes runs";
    });
    on_key(Key::Select);
    EXPECT_EQ(yes, 1);
    EXPECT_EQ(g_mode, Mode::Menu);

    // A confirm without an action is allowed: Yes then just closes, and the empty function must
    // not be called.
    confirm(L"Q?", L"text", nullptr);
    on_key(Key::Select);
    EXPECT_EQ(g_mode, Mode::Menu);
}

// The order inside on_key decides this. It first leaves the dialog and then runs Yes, so the
// Message mode set by the action stands. Closing afterwards would overwrite it with Menu and the
// message would never be seen.
TEST_F(menu, a_yes_that_opens_a_message_ends_on_the_message)
{
    confirm(L"Q?", L"text", [] { message(L"Done", L"It is done."); });
    on_key(Key::Select);
    EXPECT_EQ(g_mode, Mode::Message);
    EXPECT_EQ(g_msg_title, L"Done");
}

TEST_F(menu, back_while_installing_asks_to_stop_and_no_returns_to_the_menu)
{
    // Only the mode is set; no installation is running behind it. The first Back opens the
    // question and the second answers No, which closes it to the menu.
    g_mode = Mode::Installing;
    for (Key k : {Key::Left, Key::Right, Key::Up, Key::Down, Key::Select}) {
        on_key(k);
        EXPECT_EQ(g_mode, Mode::Installing) << (int)k;
    }
    on_key(Key::Back);
    EXPECT_EQ(g_mode, Mode::Confirm);
    EXPECT_EQ(g_msg_title, L"Stop installing?");
    EXPECT_EQ(g_msg_text, L"The installation stops now. Next time it resumes from the step it was on.");
    on_key(Key::Back);
    EXPECT_EQ(g_mode, Mode::Menu);
}

TEST_F(menu, a_dialog_closed_while_an_update_runs_returns_to_the_update_panel)
{
    // The screen behind a closing dialog is chosen by g_upd.running, not by the mode in which the
    // dialog was opened: the first message here is opened from the menu and still closes to the
    // update panel.
    set_update_running(true);
    for (Key k : {Key::Select, Key::Back}) {
        message(L"T", L"text");
        on_key(k);
        EXPECT_EQ(g_mode, Mode::Updating) << (int)k;
    }
    int yes = 0;
    confirm(L"Q?", L"text", [&] { yes++; });
    on_key(Key::Back);
    EXPECT_EQ(g_mode, Mode::Updating);
    // Starts as Menu so that Updating can only have been written by the action, which proves the
    // mode was changed before Yes ran.
    Mode during_yes = Mode::Menu;
    confirm(L"Q?", L"text", [&] {
        yes++;
        during_yes = g_mode;
    });
    on_key(Key::Select);
    EXPECT_EQ(yes, 1);
    EXPECT_EQ(during_yes, Mode::Updating);
    EXPECT_EQ(g_mode, Mode::Updating);

    set_update_running(false);
    message(L"T", L"text");
    on_key(Key::Select);
    EXPECT_EQ(g_mode, Mode::Menu) << "with the update over, back to the menu";
}

TEST_F(menu, yes_to_stop_the_update_ends_it_at_once_for_the_rest_of_the_launcher)
{
    uint64_t worker;
    {
        // Fills in the state in which Back may ask: a download under way and nothing being applied
        // yet. The worker's number is read under the same lock, to be compared after the stop.
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        g_upd.running = true;
        g_upd.downloading = true;
        g_upd.applying = false;
        worker = g_upd.worker;
    }
    g_mode = Mode::Updating;
    on_key(Key::Back);
    ASSERT_EQ(g_mode, Mode::Confirm) << "Back during the download asks";
    on_key(Key::Select);
    EXPECT_EQ(g_mode, Mode::Menu) << "the thread has not ended yet, but the panel goes";
    EXPECT_FALSE(update_running()) << "a new check, Install and Verify need not wait for it";
    // The number noted before the stop no longer counts as current. That is how late results of
    // the old thread are told from those of a newer one.
    EXPECT_FALSE(worker_current(worker)) << "what the stopped thread still posts is dropped";
    // Polling is where a running update could put its panel back on screen, so it is called once
    // after the stop to show that it does not.
    poll_update();
    EXPECT_EQ(g_mode, Mode::Menu) << "and nothing brings the panel back";
}

TEST_F(menu, every_key_is_ignored_while_updating)
{
    select(L"System", L"Check for updates");
    int32_t cat = g_cat, sel = g_cats[g_cat].sel;
    // Only the mode is set, with no download going on, so Back is ignored too. During a download
    // it asks whether to stop, as the test above shows.
    g_mode = Mode::Updating;
    for (Key k : {Key::Left, Key::Right, Key::Up, Key::Down, Key::Select, Key::Back}) on_key(k);
    EXPECT_EQ(g_mode, Mode::Updating);
    EXPECT_EQ(g_cat, cat);
    EXPECT_EQ(g_cats[cat].sel, sel);
}

// ---------------------------------------------------------------------------
// the choice picker
// ---------------------------------------------------------------------------

TEST_F(menu, the_picker_moves_within_its_choices_and_left_or_back_close_without_storing)
{
    // Window size has four choices
    const int32_t window_size = setting_position(L"WindowSize");
    // The cases below take 3 as the last row, so they hold for exactly four choices. Down on 3
    // stays on 3 and Up on 0 stays on 0.
    ASSERT_EQ(g_settings[window_size].choices.size(), 4u);
    struct Case {
        int start;
        Key key;
        int sel_after;
        Mode mode_after;
    };
    // clang-format off
    const Case cases[] = {
        {0, Key::Up, 0, Mode::Choice},   {0, Key::Down, 1, Mode::Choice}, {3, Key::Down, 3, Mode::Choice},
        {2, Key::Up, 1, Mode::Choice},   {2, Key::Right, 2, Mode::Choice}, {2, Key::Left, 2, Mode::Menu},
        {2, Key::Back, 2, Mode::Menu},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Opening places the selection on the stored choice, so the case's own start must be set
        // after it.
        open_choice(window_size);
        g_choice_sel = c.start;
        on_key(c.key);
        EXPECT_EQ(g_choice_sel, c.sel_after) << c.start << " key " << (int)c.key;
        EXPECT_EQ(g_mode, c.mode_after) << c.start << " key " << (int)c.key;
    }
    // The file did not exist before, so opening, moving and closing have written nothing, not even
    // a default.
    EXPECT_FALSE(file_exists(dir / L"config.ini"));
}

TEST_F(menu, selecting_a_setting_opens_its_picker_on_the_stored_choice)
{
    write_file(dir / L"config.ini", "[Display]\r\nWindowSize=1920x1080\r\n");
    select(L"Settings", L"Window size");
    on_key(Key::Select);
    EXPECT_EQ(g_mode, Mode::Choice);
    // This is an index into g_settings, not a row of the menu. The two match here, but in the
    // overlay the rows sit one further down, behind Back to game.
    EXPECT_EQ(g_choice_setting, setting_position(L"WindowSize"));
    // 1920x1080 is the third choice, counted from 0.
    EXPECT_EQ(g_choice_sel, 2);
}

// The picker opens on Windowed, Down moves to Fullscreen and the second Select stores it. No
// rebuild follows, so the value text must be worked out from the stored setting each time it is
// asked for.
TEST_F(menu, the_picker_stores_into_config_ini_and_the_value_text_shows_it_next)
{
    select(L"Settings", L"Screen");
    on_key(Key::Select);
    on_key(Key::Down);
    on_key(Key::Select);
    EXPECT_EQ(g_mode, Mode::Menu) << "no Saved message for a setting the game takes at once";
    EXPECT_NE(read_file(dir / L"config.ini").find("Mode=fullscreen"), std::string::npos);
    EXPECT_EQ(item(L"Settings", L"Screen").value(),
              L"Fullscreen   \u00B7   F11 or Alt+Enter also switches it in the game.");
}

TEST_F(menu, a_setting_not_saved_is_told_once_a_run_and_the_menu_shows_what_is_stored)
{
    write_file(dir / L"config.ini", "[Display]\r\nMode=windowed\r\n");
    make_dirs(dir / L"config.ini.new");  // nothing can be staged beside it: the folder refuses
    select(L"Settings", L"Screen");
    on_key(Key::Select);
    on_key(Key::Down);
    on_key(Key::Select);
    EXPECT_EQ(g_mode, Mode::Message);
    EXPECT_EQ(g_msg_title, L"Not saved");
    EXPECT_EQ(g_msg_text, L"The setting could not be saved, because the game folder cannot be written to. Move the "
                          L"game to a folder of your own, such as C:\\Games.");
    on_key(Key::Select);
    // Windowed has 8 letters, so the hint after it is left out of the comparison. The picker had
    // stood on Fullscreen, and the failed save must not leave that showing.
    EXPECT_EQ(item(L"Settings", L"Screen").value().substr(0, 8), L"Windowed") << "the value the file holds";
    // This save fails for the same reason as the first, but g_told_not_saved is set by now, so the
    // picker closes to the menu without a second message.
    select(L"Settings", L"VSync");
    on_key(Key::Select);
    on_key(Key::Down);
    on_key(Key::Select);
    EXPECT_EQ(g_mode, Mode::Menu) << "told once a run";

    // Each case must name its own cause. The first file is 2 << 20 = 2097152 bytes of semicolons,
    // twice the 1 MB limit; the second is small but marked read-only.
    const struct {
        std::string config;
        bool read_only;
        const wchar_t* text;
    } others[] = {
        {std::string(2 << 20, ';'), false,
         L"The setting could not be saved, because config.ini in the game folder is larger "
         L"than 1 MB, too large to be the game's settings. Move it out of the game folder "
         L"and choose the setting again."},
        {"[Display]\r\n", true,
         L"The setting could not be saved, because config.ini in the game folder is read-only. Clear "
         L"its read-only mark, then choose the setting again."},
    };
    // Takes the blocking folder away first, or the cases below would still fail for the old
    // reason. RemoveDirectoryW needs it to be empty.
    RemoveDirectoryW((dir / L"config.ini.new").c_str());
    for (const auto& o : others) {
        g_told_not_saved = false;  // a new run
        // Clears the mark before write_file, since a read-only file cannot be opened for writing.
        // The mark is set again only after the new content is in.
        SetFileAttributesW((dir / L"config.ini").c_str(), FILE_ATTRIBUTE_NORMAL);
        write_file(dir / L"config.ini", o.config);
        if (o.read_only) SetFileAttributesW((dir / L"config.ini").c_str(), FILE_ATTRIBUTE_READONLY);
        select(L"Settings", L"Screen");
        on_key(Key::Select);
        on_key(Key::Down);
        on_key(Key::Select);
        EXPECT_EQ(g_msg_text, o.text);
        // Closes the message so that the next pass starts from the menu; otherwise its first
        // Select would go to the dialog.
        on_key(Key::Select);
    }
    // A read-only file also resists deletion, so the mark does not stay on past the test.
    SetFileAttributesW((dir / L"config.ini").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// ---------------------------------------------------------------------------
// clicks
// ---------------------------------------------------------------------------

TEST_F(menu_keys, a_click_hits_boxes_edges_included_and_a_tab_wins_over_an_item)
{
    g_cat = 2;
    // A box is left, top, right, bottom, then category and row, with -1 as the row of a tab. The
    // boxes are searched in this order and the first one that holds the point wins.
    g_hits = {
        {100, 100, 200, 150, 0, -1},  // a tab lying over the first item box
        {100, 120, 500, 200, 2, 0},
        {100, 210, 500, 260, 2, 1},
    };
    // The point lies in the tab, 100 to 200 by 100 to 150, and also in the first item's box, 100
    // to 500 by 120 to 200.
    click_menu(150, 130);
    EXPECT_EQ(g_cat, 0) << "the tab is recorded first and wins";
    EXPECT_EQ(g_cats[0].sel, 0);

    g_cat = 2;
    click_menu(500, 260);  // the far corner of the second item
    EXPECT_EQ(g_cats[2].sel, 1);
    EXPECT_EQ(runs[3], 0) << "the first click only selects";
    click_menu(100, 210);  // the near corner
    EXPECT_EQ(runs[3], 1) << "the second click runs it";

    // The first box ends at 200 and the second starts at 210, so 205 is in neither. The next click
    // is level with the second item but just past its right edge of 500.
    click_menu(300, 205);  // between the boxes
    click_menu(500.01f, 230);
    EXPECT_EQ(g_cats[2].sel, 1);
    EXPECT_EQ(g_cat, 2);
    EXPECT_EQ(runs[2] + runs[3] + runs[4], 1);
}

TEST_F(menu, a_click_on_a_box_drawn_for_another_category_or_a_row_not_there_is_ignored)
{
    // the boxes of a frame drawn on Settings (nine rows), and a key that moved to DLC (one
    // row) in the same pass, before the click was handled
    const int32_t settings = category_index(L"Settings"), dlc = category_index(L"DLC");
    ASSERT_EQ(g_cats[dlc].items.size(), 1u);
    ASSERT_GE(g_cats[settings].items.size(), 6u);
    g_hits.clear();
    // Tab i spans 120 units from 110 + 160 * i. Row j starts at 300 + 62 * j and is 52 high, so
    // Settings' sixth row, j = 5, covers 610 to 662 and the click at 630 lands in it.
    for (int i = 0; i < (int)g_cats.size(); i++)
        g_hits.push_back({110.0f + 160 * i, 170, 230.0f + 160 * i, 266, i, -1});
    for (int j = 0; j < (int)g_cats[settings].items.size(); j++)
        g_hits.push_back({278, 300.0f + 62 * j, 1080, 352.0f + 62 * j, settings, j});
    g_hits.push_back({0, 0, 40, 40, (int)g_cats.size() + 2, -1});  // a tab of a category the menu does not have
    g_hits.push_back({0, 50, 40, 90, dlc, 5});                     // a row DLC does not have
    struct Case {
        float x, y;
        const char* what;
    };
    const Case ignored[] = {
        {600, 300 + 62 * 5 + 20, "Settings' sixth row"},
        {600, 300 + 20, "Settings' first row, where DLC's row is drawn next"},
        {20, 20, "a tab out of range"},
        {20, 70, "a row out of range"},
    };
    for (const Case& c : ignored) {
        g_cat = dlc;
        g_cats[dlc].sel = 0;
        click_menu(c.x, c.y);
        EXPECT_EQ(g_cat, dlc) << c.what;
        EXPECT_EQ(g_cats[dlc].sel, 0) << c.what;
        // DLC's one row is already selected, so a click wrongly taken for it would run it and open
        // a message, as the Select further down does. Staying in Menu shows that nothing ran.
        EXPECT_EQ(g_mode, Mode::Menu) << c.what;
    }
    // the controller still moves and selects in DLC
    on_key(Key::Down);
    EXPECT_EQ(g_cats[dlc].sel, 0);
    on_key(Key::Select);
    EXPECT_EQ(g_msg_title, L"Install the game first");

    g_mode = Mode::Menu;
    // The point is in tab 0, which spans 110 to 230 by 170 to 266. A tab's box names the category
    // to go to, so it need not match the current one; a row's box must.
    click_menu(150, 200);  // a tab of the old frame still picks its category
    EXPECT_EQ(g_cat, 0);
}

TEST(client_to_logical, pixels_go_through_the_targets_dpi_and_the_letterbox)
{
    struct Case {
        int x, y;
        float dpi, w, h, s, lx, ly;
    };
    // clang-format off
    const Case cases[] = {
        {640, 360, 96, 1280, 720, 1, 640, 360},       // 100 %: pixels are layout units
        {750, 480, 144, 1280, 720, 1, 500, 320},      // 150 % on a 1920 x 1080 client
        {1000, 600, 120, 1280, 720, 1, 800, 480},     // 125 %
        {1280, 720, 192, 1280, 720, 1, 640, 360},     // 200 %
        {640, 360, 96, 2560, 720, 1, 0, 360},         // a wide window: 640 units of band on the left
        {100, 360, 96, 2560, 720, 1, -540, 360},      // inside the left band
        {1280, 1080, 96, 2560, 1440, 2, 640, 540},    // scaled up twice
        {640, 200, 96, 1280, 1120, 1, 640, 0},        // a tall window: bands above and below
    };
    // clang-format on
    for (const Case& c : cases) {
        // Pixels become units by 96 / dpi, then half the space left beside the scaled 1280 x 720
        // layout is taken off and the rest divided by the scale. At 144 dpi, 750 gives 500. In a
        // target 2560 wide at scale 1 the band is (2560 - 1280) / 2 = 640, so x = 100 gives -540:
        // points in a band are not clamped.
        D2D1_POINT_2F p = client_to_logical(c.x, c.y, c.dpi, c.w, c.h, c.s);
        EXPECT_NEAR(p.x, c.lx, 1e-3) << c.x << "," << c.y << " at " << c.dpi;
        EXPECT_NEAR(p.y, c.ly, 1e-3) << c.x << "," << c.y << " at " << c.dpi;
    }
}

// ---------------------------------------------------------------------------
// the frame's arithmetic
// ---------------------------------------------------------------------------

TEST(frame_layout, items_at_rest_sit_at_their_rows_and_categories_fade_with_distance)
{
    // d is the row's distance from the selected one. Below it the first row is at 396 and each
    // further one 62 lower; above it they start at 96 and go up by 62. The gap above is wider, and
    // a row 52 high at 96 ends at 148, clear of tabs that start at 170.
    const struct {
        float d, top;
    } rows[] = {{0, 300}, {1, 396}, {2, 458}, {3, 520}, {-1, 96}, {-2, 34}, {-3, -28}, {0.5f, 365}, {-0.5f, 198}};
    for (const auto& r : rows) EXPECT_NEAR(item_top(r.d), r.top, 1e-3) << r.d;
    // Full at the current category, 0.45 one step away on either side, and halfway between at half
    // a step: 1 - 0.55 * 0.5 = 0.725. Two steps away it is 0.45 / 1.4, about 0.32, so it fades
    // further without reaching 0.
    const struct {
        float d, alpha;
    } fades[] = {{0, 1}, {1, 0.45f}, {-1, 0.45f}, {2, 0.45f / 1.4f}, {0.5f, 0.725f}};
    for (const auto& f : fades) EXPECT_NEAR(category_alpha(f.d), f.alpha, 1e-5) << f.d;
}

TEST(frame_layout, easing_takes_a_share_of_the_distance_and_snaps_within_0_002)
{
    // The step is the share of what is left: 0 + (1 - 0) * 0.2 = 0.2, and from above 2 + (1 - 2) *
    // 0.22 = 1.78.
    EXPECT_FLOAT_EQ(ease_toward(0, 1, 0.2f), 0.2f);
    EXPECT_FLOAT_EQ(ease_toward(2, 1, 0.22f), 1.78f);
    EXPECT_EQ(ease_toward(0.999f, 1, 0.2f), 1.0f) << "under 0.002 from the target snaps";
    float p = 0;
    int frames = 0;
    // Comparing floats exactly works because the snap returns the target itself. With a share of
    // 0.2 the distance left after n frames is 0.8 to the power n, which falls under 0.002 at n =
    // 28, well within the cap of 100 that ends the loop if it never settles.
    while (p != 1.0f && frames < 100) {
        p = ease_toward(p, 1, 0.2f);
        frames++;
    }
    EXPECT_EQ(p, 1.0f);
    EXPECT_GT(frames, 5) << "the bar slides over several frames";
}

TEST(frame_layout, the_clock_reads_day_month_then_time)
{
    // Zeroed, so the year and seconds are 0 and must not show up in the text. Day 5 and month 3
    // differ, which would expose a swapped order, and single digits prove the padding to two
    // places.
    SYSTEMTIME t = {};
    t.wDay = 5;
    t.wMonth = 3;
    t.wHour = 9;
    t.wMinute = 7;
    EXPECT_EQ(clock_text(t), L"05/03  09:07");
    t.wDay = 31;
    t.wMonth = 12;
    // An hour past noon shows the 24-hour form, and two-digit parts must come through with no
    // extra zero.
    t.wHour = 23;
    t.wMinute = 59;
    EXPECT_EQ(clock_text(t), L"31/12  23:59");
}
