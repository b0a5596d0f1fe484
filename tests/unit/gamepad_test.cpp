// The controller poll against a controller state and a clock the test holds, on a real
// window of its own that has (or has not) the foreground.
// ctest: desktop
#include "shell/gamepad.h"
#include "menu/catalogue.h"
#include "menu/model.h"
#include "menu/navigation.h"
#include "game/game.h"
#include "settings/settings.h"
#include "shell/foreground.h"
#include "shell/shell.h"
#include "support.h"
#include <gtest/gtest.h>

// Runs the controller poll against a made-up controller and clock, so that presses, holds and
// repeats are exact to the millisecond. The fixture's poll writes the time, the held state and the
// connection result into these globals and calls poll_pad once, which reads them back through
// fake_get_state and fake_clock. Tests then look at the menu's globals, such as g_cat and g_mode.
// Because the poll remembers what was held the time before, the order of calls within a test
// matters, and a fresh press needs a released poll ahead of it.
static XINPUT_GAMEPAD g_held = {};
static DWORD g_connected = ERROR_SUCCESS;
static DWORD g_now = 0;

static DWORD WINAPI fake_get_state(DWORD user, XINPUT_STATE* state)
{
    // Only the first controller slot answers; the others report nothing connected.
    if (user != 0) return ERROR_DEVICE_NOT_CONNECTED;
    // a real controller fills the state only when connected; fill it anyway, it must not count
    state->Gamepad = g_held;
    return g_connected;
}

static DWORD WINAPI fake_clock() { return g_now; }

static HWND make_window(const wchar_t* title, int x = 0, const wchar_t* cls = L"STATIC")
{
    HWND w = CreateWindowExW(0, cls, title, WS_OVERLAPPEDWINDOW, x, 0, 300, 200, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ShowWindow(w, SW_SHOWNORMAL);
    return w;
}

class pad : public ::testing::Test {
  protected:
    void SetUp() override
    {
        start_menu_in(dir.path());
        g_cat = 0;
        system = category_index(L"System");
        g_hwnd = make_window(L"launcher under test");
        // Presses count only while the launcher is in front, so without this the tests that expect
        // movement would see none.
        SetForegroundWindow(g_hwnd);
        g_xget = fake_get_state;
        g_pad_clock = fake_clock;
        // one poll with nothing connected clears what an earlier test left held
        poll(0, {}, ERROR_DEVICE_NOT_CONNECTED);
    }
    void TearDown() override
    {
        DestroyWindow(g_hwnd);
        g_hwnd = nullptr;
    }
    static void poll(DWORD now, XINPUT_GAMEPAD held, DWORD connected = ERROR_SUCCESS)
    {
        // The state given is everything held at that moment, not a change to it: poll(110, {})
        // lets go of all buttons and centres the stick.
        g_now = now;
        g_held = held;
        g_connected = connected;
        poll_pad();
    }
    // The fields in order are buttons, left and right trigger, left stick x and y, right stick x
    // and y.
    static XINPUT_GAMEPAD buttons(WORD b) { return {b, 0, 0, 0, 0, 0, 0}; }
    static XINPUT_GAMEPAD stick(SHORT x, SHORT y) { return {0, 0, 0, x, y, 0, 0}; }
    TempDir dir;
    int32_t system = -1;
};

TEST_F(pad, holding_right_moves_at_once_then_after_400_ms_then_every_140_ms_and_stops_at_the_last_category)
{
    const int32_t last = (int32_t)g_cats.size() - 1;
    ASSERT_EQ(last, 4) << "the steps below reach the last category on the fourth move";
    // from the second start the tick count wraps between the repeat due at 540 and the poll at 545
    for (DWORD t0 : {1000u, 0xFFFFFDE2u}) {
        // The second start is 542 ms before the 32-bit count wraps: the repeat due at 540 falls on
        // 0xFFFFFFFE, and the poll at 545 reads 3. Comparing the two as plain numbers would take 3
        // for earlier and miss that repeat; the unsigned difference is still 5.
        poll(t0 - 10, {});
        g_cat = 0;
        // A repeat is timed from the poll that fired the last one, not from when it was due. The
        // one due at 540 fires at 545, so the next is due at 685: 684 does nothing, 685 moves.
        const struct {
            DWORD at;
            int32_t cat;
        } steps[] = {
            {0, 1}, {399, 1}, {400, 2}, {539, 2}, {545, 3}, {684, 3}, {685, 4}, {830, 4}, {5000, 4},
        };
        for (const auto& s : steps) {
            poll(t0 + s.at, stick(20000, 0));
            EXPECT_EQ(g_cat, s.cat) << "start " << t0 << ", " << s.at << " ms held";
        }
    }
}

TEST_F(pad, adding_a_direction_to_a_held_one_fires_the_new_combination_once_and_restarts_the_delay)
{
    g_cat = system;  // six items, and categories to the left
    // Two moves left and two moves up are made below, so there must be room for both.
    ASSERT_GE(system, 2);
    g_cats[system].sel = item_index(L"System", L"Quit");
    ASSERT_GE(g_cats[system].sel, 2);
    const int32_t from = g_cats[system].sel;
    poll(1000, buttons(kPadUp));
    EXPECT_EQ(g_cats[system].sel, from - 1);
    poll(1400, buttons(kPadUp));
    EXPECT_EQ(g_cats[system].sel, from - 2) << "Up repeats after 400 ms";

    poll(1450, buttons(kPadUp | kPadLeft));
    EXPECT_EQ(g_cat, system - 1) << "the new combination fires at once";
    // 1540 is when Up alone would have repeated, 1400 + 140. The new combination began at 1450, so
    // its first repeat is due at 1850 and 1849 is the last millisecond without one.
    poll(1540, buttons(kPadUp | kPadLeft));
    poll(1849, buttons(kPadUp | kPadLeft));
    EXPECT_EQ(g_cat, system - 1) << "no repeat on the old 140 ms rhythm, none before 400 ms";
    poll(1850, buttons(kPadUp | kPadLeft));
    EXPECT_EQ(g_cat, system - 2);
}

// The limit itself does not count: 16000 gives nothing, 16001 gives a direction. A diagonal sets
// two bits, and the stick and the button for the same direction share one bit. The row with -32768
// covers the lowest value, which has no positive counterpart in a SHORT.
TEST(pad_mask, the_left_stick_counts_only_beyond_16000_and_buttons_pass_through)
{
    // clang-format off
    const struct { SHORT x, y; WORD buttons; uint16_t mask; } cases[] = {
        {16000, 0, 0, 0},           {-16000, 0, 0, 0},          {0, 16000, 0, 0},
        {0, -16000, 0, 0},          {16001, 0, 0, kPadRight},   {-16001, 0, 0, kPadLeft},
        {0, 16001, 0, kPadUp},      {0, -16001, 0, kPadDown},   {32767, -32768, 0, kPadRight | kPadDown},
        {0, 0, kPadA | kPadB, kPadA | kPadB},                   {-20000, 0, kPadLeft, kPadLeft},
    };
    for (const auto& c : cases) {
        XINPUT_GAMEPAD g = {c.buttons, 0, 0, c.x, c.y, 0, 0};
        EXPECT_EQ(pad_mask(g), c.mask) << c.x << "," << c.y;
    }
    XINPUT_GAMEPAD other_parts = {0, 255, 255, 0, 0, 32767, -32768};
    EXPECT_EQ(pad_mask(other_parts), 0) << "triggers and the right stick are not read";
    // clang-format on
}

TEST_F(pad, in_the_picker_right_does_nothing_and_left_closes_it_without_storing)
{
    open_choice(setting_position(L"Mode"));
    // The picker opens on the stored value, so this serves both as the starting row and as the
    // value that must still be stored at the end.
    int32_t opened_on = g_choice_sel;
    poll(100, buttons(kPadDown));
    // Without this release the next press would be a change in what is held rather than a press
    // from nothing.
    poll(110, {});
    EXPECT_EQ(g_choice_sel, opened_on + 1);
    poll(120, buttons(kPadRight));
    poll(130, {});
    EXPECT_EQ(g_mode, Mode::Choice);
    EXPECT_EQ(g_choice_sel, opened_on + 1);
    EXPECT_EQ(g_cat, 0);
    poll(140, buttons(kPadLeft));
    EXPECT_EQ(g_mode, Mode::Menu);
    EXPECT_EQ(g_cat, 0) << "the Left that closed the picker does not move the menu";
    // The highlight had moved one row down, so a picker that stored on closing would show up here
    // or as a config.ini.
    EXPECT_EQ(setting_index(setting(L"Mode")), opened_on);
    EXPECT_FALSE(file_exists(dir / L"config.ini"));
}

TEST_F(pad, a_and_b_act_only_while_the_launcher_has_the_foreground)
{
    g_cat = system;
    g_cats[system].sel = item_index(L"System", L"About");  // its action opens a message
    HWND game = make_window(L"another program");
    SetForegroundWindow(game);
    ASSERT_EQ(GetForegroundWindow(), game);
    poll(100, buttons(kPadA));
    poll(110, {});
    // Right stays held from here into the poll at 130. The poll has to note what is held even in
    // the background, or Right would look new once the launcher is in front and move the menu.
    // Only 10 ms pass, so no repeat is due either.
    poll(120, buttons(kPadRight));
    EXPECT_EQ(g_mode, Mode::Menu);
    EXPECT_EQ(g_cat, system);

    SetForegroundWindow(g_hwnd);
    poll(130, buttons(kPadA | kPadRight));
    EXPECT_EQ(g_mode, Mode::Message) << "A is newly pressed again once released";
    EXPECT_EQ(g_msg_title, L"About");
    EXPECT_EQ(g_cat, system) << "Right was held since the poll in the background: not newly pressed";
    poll(140, {});
    poll(150, buttons(kPadB));
    EXPECT_EQ(g_mode, Mode::Menu) << "B closes the message through the keys";
    DestroyWindow(game);
}

TEST_F(pad, without_a_controller_nothing_happens_and_one_plugged_in_later_works_at_the_next_poll)
{
    g_xget = nullptr;  // no controller library at all
    poll(100, stick(20000, 0));
    EXPECT_EQ(g_cat, 0);

    g_xget = fake_get_state;
    poll(200, stick(20000, 0), ERROR_DEVICE_NOT_CONNECTED);
    poll(300, buttons(kPadA | kPadRight), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_EQ(g_cat, 0);
    EXPECT_EQ(g_mode, Mode::Menu);

    poll(310, stick(20000, 0));
    EXPECT_EQ(g_cat, 1);
    // Losing the controller has to clear what was held. Otherwise the stick at 330 would pass for
    // a hold begun at 310, still far from its first repeat at 400 ms, and nothing would move.
    poll(320, {}, ERROR_DEVICE_NOT_CONNECTED);
    poll(330, stick(20000, 0));
    EXPECT_EQ(g_cat, 2) << "a controller that comes back starts from nothing held";
}

static int g_foreground_asks = 0;
static BOOL WINAPI refuse_foreground(HWND)
{
    // Stands in for the call that asks for the foreground: it counts the request and refuses it.
    g_foreground_asks++;
    return FALSE;
}

TEST_F(pad, with_the_foreground_refused_after_the_game_it_works_while_nothing_covers_the_launcher_and_the_game_is_gone)
{
    // The launcher is 300 wide and starts at 0, so a window at 400 does not touch it.
    HWND other = make_window(L"another program", 400);  // beside the launcher, with the foreground
    SetForegroundWindow(other);
    ASSERT_EQ(GetForegroundWindow(), other);
    g_set_foreground = refuse_foreground;
    g_foreground_asks = 0;
    poll(100, stick(20000, 0));
    poll(110, {});
    EXPECT_EQ(g_cat, 0) << "the usual rule: another program is in front";

    g_foreground_refused = true;  // as coming back from the game leaves it when Windows says no
    poll(120, stick(20000, 0));
    poll(130, {});
    EXPECT_EQ(g_cat, 1) << "uncovered: the controller drives the launcher";
    EXPECT_EQ(g_foreground_asks, 1) << "and each press asks for the foreground again";

    // At 100, 50 it overlaps the launcher's 300 by 200. It already has the foreground, so its
    // place is the only thing that changes.
    SetWindowPos(other, HWND_TOP, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);  // now over the launcher
    poll(140, stick(20000, 0));
    poll(150, {});
    EXPECT_EQ(g_cat, 1) << "covered: the press is another program's";
    SetWindowLongW(other, GWL_EXSTYLE, GetWindowLongW(other, GWL_EXSTYLE) | WS_EX_TRANSPARENT);
    poll(160, stick(20000, 0));
    poll(170, {});
    EXPECT_EQ(g_cat, 2) << "a click-through window covers nothing";
    // Two requests for three presses since the refusal: the one made while the launcher was
    // covered asked for nothing.
    EXPECT_EQ(g_foreground_asks, 2);

    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kGameWindowClass;
    RegisterClassW(&wc);
    // Placed at 800, clear of the launcher, so that the game's presence alone and not covering
    // stops the presses.
    HWND game = make_window(L"game", 800, kGameWindowClass);
    // Puts the foreground back where it was for the earlier presses, so the game window is the one
    // thing that differs.
    SetForegroundWindow(other);
    poll(180, stick(20000, 0));
    poll(190, {});
    EXPECT_EQ(g_cat, 2) << "the game runs again: its presses are its own";
    DestroyWindow(game);
    DestroyWindow(other);
}

// Right and bottom edges lie outside a rectangle, so a window ending at x = 100 or starting at x =
// 500 shares no pixel with a client area from 100 to 500. The rows from hidden to click-through
// use a rectangle that covers everything and change one flag each, so that flag alone decides.
TEST(covering, only_a_shown_window_that_overlaps_the_client_area_covers_it)
{
    const RECT client = {100, 100, 500, 400};
    // clang-format off
    const struct { WindowAbove above; bool covers; const char* what; } cases[] = {
        {{{0, 0, 200, 200},     true,  false, false, false}, true,  "a corner over it"},
        {{{0, 0, 100, 900},     true,  false, false, false}, false, "beside it, edge to edge"},
        {{{500, 100, 900, 400}, true,  false, false, false}, false, "right of it, edge to edge"},
        {{{0, 0, 900, 900},     false, false, false, false}, false, "hidden"},
        {{{0, 0, 900, 900},     true,  true,  false, false}, false, "minimised"},
        {{{0, 0, 900, 900},     true,  false, true,  false}, false, "cloaked"},
        {{{0, 0, 900, 900},     true,  false, false, true},  false, "click-through"},
        {{{200, 200, 300, 300}, true,  false, false, false}, true,  "inside it"},
    };
    // clang-format on
    for (const auto& c : cases) EXPECT_EQ(covers(c.above, client), c.covers) << c.what;
}
