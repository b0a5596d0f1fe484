// Play, the settings overlay and Back to game, on the launcher's real window and window
// procedure, against a game window of the test's own or the game stand-in's processes.
// ctest: desktop
#include "game/game.h"
#include "menu/catalogue.h"
#include "menu/model.h"
#include "menu/navigation.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support.h"
#include "update/update.h"
#include <gtest/gtest.h>
#include <functional>
#include <vector>

// Drives the launcher through opening the overlay, going back to the game and playing, then checks
// both its global state and what Windows reports about the window. The fixture starts the menu in
// a temporary folder and creates the real window in g_hwnd. Game windows are recognised by class
// alone, so a window of the test's own and one of a started process count alike. The end of a
// started game arrives as a message to g_hwnd, so tests that wait for one must go through
// pump_until, which dispatches and counts it.
static bool topmost(HWND w) { return (GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

static RECT rect_of(HWND w)
{
    RECT r = {};
    GetWindowRect(w, &r);
    return r;
}

static BOOL CALLBACK collect_game_window(HWND w, LPARAM lp)
{
    // Only visible windows whose class matches exactly are collected, so a started game counts
    // from the moment its window shows. Returning TRUE keeps the enumeration going.
    wchar_t cls[64];
    if (GetClassNameW(w, cls, 64) && std::wstring(cls) == kGameWindowClass && IsWindowVisible(w))
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
    return TRUE;
}

static std::vector<HWND> game_windows()
{
    std::vector<HWND> found;
    EnumWindows(collect_game_window, reinterpret_cast<LPARAM>(&found));
    return found;
}

class game_control : public ::testing::Test {
  protected:
    void SetUp() override
    {
        start_menu_in(dir.path());
        // A window class stays registered for the life of the process and a second registration
        // fails, so only the first test registers them. The game class uses DefWindowProcW, which
        // destroys a window on WM_CLOSE.
        static bool registered = false;
        if (!registered) {
            register_window_class(GetModuleHandleW(nullptr));
            WNDCLASSEXW wc = {};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = kGameWindowClass;
            RegisterClassExW(&wc);
            registered = true;
        }
        g_hwnd = create_main_window(GetModuleHandleW(nullptr));
        ShowWindow(g_hwnd, SW_SHOWNORMAL);
    }
    void TearDown() override
    {
        // a game stand-in left running would outlive the test and keep its output open
        for (HWND w : game_windows()) PostMessageW(w, WM_CLOSE, 0, 0);
        // The games close while g_hwnd still exists, because their end messages are addressed to
        // it. Pumping also delivers WM_CLOSE to the game windows this thread owns, which would
        // otherwise never go away.
        pump_until([] { return game_windows().empty(); });
        own_games.clear();
        DestroyWindow(g_hwnd);
        g_hwnd = nullptr;
        MSG msg;
        // Whatever is still queued is discarded without dispatching, so the next test starts with
        // an empty queue.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {}
    }
    // A game window of this process: its class is all the launcher looks for.
    HWND open_game_window(int x, int y, int w, int h)
    {
        HWND game = CreateWindowExW(0, kGameWindowClass, L"game", WS_OVERLAPPEDWINDOW, x, y, w, h, nullptr, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
        ShowWindow(game, SW_SHOWNORMAL);
        own_games.push_back(game);
        return game;
    }
    // Runs the launcher's message pump until the condition holds; counts the game's ends.
    bool pump_until(const std::function<bool()>& done)
    {
        // Waits at most about 30 seconds: 600 rounds of 50 ms. The condition is tested between
        // rounds, once the queue is empty, and again at the end, so the result is the state on
        // return.
        for (int i = 0; i < 600 && !done(); i++) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                // Counted before it is dispatched, but the condition is only looked at after the
                // queue is drained, so a test that sees the count go up also sees what the window
                // procedure did.
                if (msg.hwnd == g_hwnd && msg.message == kMsgGameEnded) game_ends++;
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            Sleep(50);
        }
        return done();
    }
    const Category& current() { return g_cats[g_cat]; }
    TempDir dir;
    std::vector<HWND> own_games;
    int game_ends = 0;
};

// Only the launcher's size counts, not where it stands. First row: (0 + 1920 - 1288) / 2 = 316 and
// (0 + 1080 - 747) / 2 = 166. In the second the top would be (50 + 650 - 747) / 2 = -23 and is
// raised to 50, while the left may go negative. In the third, 203 / 2 = 101 and 799 / 2 = 399.
TEST(overlay_position, centres_over_the_game_and_never_rises_above_its_top)
{
    // clang-format off
    const struct { RECT game, launcher; POINT at; } cases[] = {
        {{0, 0, 1920, 1080}, {0, 0, 1288, 747}, {316, 166}},       // larger game: centred both ways
        {{100, 50, 900, 650}, {0, 0, 1288, 747}, {-144, 50}},      // smaller game: top kept at the game's top
        {{101, 50, 902, 1050}, {500, 500, 1300, 801}, {101, 399}}, // odd sums: integer division
    };
    for (const auto& c : cases) {
        POINT p = overlay_position(c.game, c.launcher);
        EXPECT_EQ(p.x, c.at.x);
        EXPECT_EQ(p.y, c.at.y);
    }
    // clang-format on
}

TEST_F(game_control, the_overlay_opens_settings_with_back_to_game_first_topmost_over_the_game)
{
    HWND game = open_game_window(100, 50, 800, 600);
    SetForegroundWindow(game);
    g_cat = 0;
    message(L"About", L"a dialog that the overlay drops");
    RECT before = rect_of(g_hwnd);

    show_settings_overlay();

    EXPECT_TRUE(g_overlay);
    EXPECT_EQ(g_mode, Mode::Menu);
    EXPECT_EQ(current().label, L"Settings");
    EXPECT_EQ(current().sel, 0);
    ASSERT_FALSE(current().items.empty());
    EXPECT_EQ(current().items[0].label, L"Back to game");
    EXPECT_EQ(current().items[0].value(), L"Close the settings and return to the game (Esc / B)");
    EXPECT_EQ(g_cat_pos, (float)g_cat) << "the bar snaps, no slide";

    RECT r = rect_of(g_hwnd);
    EXPECT_EQ(r.right - r.left, before.right - before.left) << "not resized";
    EXPECT_EQ(r.bottom - r.top, before.bottom - before.top);
    // The game spans 100 to 900, so this is its middle, 500, less half the launcher's width.
    EXPECT_EQ(r.left, (100 + 900 - (r.right - r.left)) / 2);
    EXPECT_EQ(r.top, 50) << "the game window is smaller: the top stays at the game's top";
    EXPECT_TRUE(topmost(g_hwnd));
    EXPECT_TRUE(IsWindowVisible(g_hwnd));
    EXPECT_EQ(GetForegroundWindow(), g_hwnd);
}

TEST_F(game_control, the_overlay_opened_while_an_update_runs_stays_on_the_update_panel)
{
    HWND game = open_game_window(100, 50, 800, 600);
    SetForegroundWindow(game);
    {
        // The lock ends with the block, before the launcher's code runs on this same thread; a
        // std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        g_upd.running = true;
    }
    g_mode = Mode::Updating;
    show_settings_overlay();
    EXPECT_EQ(g_mode, Mode::Updating) << "the menu stays locked while the release is being replaced";
    EXPECT_TRUE(g_overlay);
    EXPECT_TRUE(topmost(g_hwnd));
    EXPECT_EQ(current().label, L"Settings");
    // If these keys reached the menu, Down would move the selection off row 0 and Select would act
    // on a row.
    for (Key k : {Key::Down, Key::Select}) on_key(k);
    EXPECT_EQ(g_mode, Mode::Updating);
    EXPECT_EQ(current().sel, 0);
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        g_upd.running = false;
    }
    // g_mode is still Updating at this call, so the change to Menu shows that the overlay goes by
    // g_upd.running and not by the mode it finds.
    show_settings_overlay();
    EXPECT_EQ(g_mode, Mode::Menu) << "with no update running the overlay opens on the menu";
}

TEST_F(game_control, without_a_game_window_the_overlay_opens_topmost_where_the_launcher_was)
{
    // The position is set before minimising, because a minimised window's rectangle is no longer
    // its place on the screen; 30, 40 has to come back from the placement Windows keeps for
    // restoring.
    SetWindowPos(g_hwnd, nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(g_hwnd, SW_MINIMIZE);
    show_settings_overlay();
    EXPECT_FALSE(IsIconic(g_hwnd)) << "shown normally";
    RECT r = rect_of(g_hwnd);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_TRUE(topmost(g_hwnd));
    EXPECT_EQ(current().items[0].label, L"Back to game");
}

// Being started for the settings decides first: the launcher closes, game or no game. Otherwise an
// open game hides the launcher if it had hidden for that game and minimises it if not, and with no
// game window it simply stays.
TEST_F(game_control, back_to_game_closes_hides_minimises_or_leaves_the_window_by_who_started_whom)
{
    const struct {
        const char* name;
        bool started_for_settings, hidden_for_game, game_open;
        bool closes, visible, minimised;
    } cases[] = {
        {"started with --settings", true, false, true, true, true, false},
        {"started with --settings, game gone", true, false, false, true, true, false},
        {"started the game itself", false, true, true, false, false, false},
        {"the game was started elsewhere", false, false, true, false, true, true},
        {"no game window", false, true, false, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (HWND w : own_games) DestroyWindow(w);
        own_games.clear();
        HWND game = c.game_open ? open_game_window(100, 50, 1600, 900) : nullptr;
        ShowWindow(g_hwnd, SW_SHOWNORMAL);
        show_settings_overlay();
        // Values the overlay does not leave behind, so the checks below can tell a selection that
        // was reset and a bar position that was not touched.
        g_cats[g_cat].sel = 3;
        g_cat_pos = 0.0f;
        // Set after the overlay has opened, so that back_to_game sees exactly this row's flags.
        g_started_for_settings = c.started_for_settings;
        g_hidden_for_game = c.hidden_for_game;

        back_to_game();

        MSG msg;
        // The close is posted, not carried out at once, which is why closing rows still expect a
        // visible window. Taking it off the queue keeps the window alive for the rows that follow.
        EXPECT_EQ(PeekMessageW(&msg, g_hwnd, WM_CLOSE, WM_CLOSE, PM_REMOVE) != 0, c.closes);
        // Windows counts a minimised window as visible, so the row for a game started elsewhere
        // expects both.
        EXPECT_EQ(IsWindowVisible(g_hwnd) != 0, c.visible);
        EXPECT_EQ(IsIconic(g_hwnd) != 0, c.minimised);
        EXPECT_FALSE(topmost(g_hwnd));
        EXPECT_FALSE(g_overlay);
        if (game) { EXPECT_EQ(GetForegroundWindow(), game); }
        EXPECT_EQ(current().label, L"Settings");
        EXPECT_EQ(current().sel, 0);
        EXPECT_NE(current().items[0].label, L"Back to game");
        EXPECT_EQ(g_cat_pos, 0.0f) << "the bar is left to slide";
        ShowWindow(g_hwnd, SW_RESTORE);
    }
}

TEST_F(game_control, play_before_installing_says_so_and_opens_the_installation_category)
{
    g_cat = 0;
    play();
    EXPECT_EQ(g_mode, Mode::Message);
    EXPECT_EQ(g_msg_title, L"Not installed yet");
    EXPECT_EQ(g_msg_text, L"Install the game first: choose your package under Installation, then Install.");
    EXPECT_EQ(current().label, L"Installation");
    EXPECT_TRUE(IsWindowVisible(g_hwnd));
    EXPECT_EQ(item(L"Game", L"Play").value(), L"Install the game first");
}

TEST_F(game_control, a_game_that_cannot_start_gives_the_play_message_and_the_window_stays)
{
    // The file is there, so the menu offers to start the game; the failure comes only when Windows
    // refuses to run it.
    install_game(dir.path(), "this is not a program");
    ASSERT_EQ(item(L"Game", L"Play").value(), L"Start Duskmarrow");
    play();
    EXPECT_EQ(g_mode, Mode::Message);
    EXPECT_EQ(g_msg_title, L"Play");
    EXPECT_EQ(g_msg_text, L"The game could not be started. Try Verify installation.");
    EXPECT_TRUE(IsWindowVisible(g_hwnd));
    // If this were set after a failed start, the launcher would count as hidden for a game that
    // does not exist.
    EXPECT_FALSE(g_hidden_for_game);
}

TEST_F(game_control, play_starts_the_game_in_the_release_folder)
{
    // the game stand-in writes the folder it was started in beside itself
    install_game(dir.path(), read_file(build_dir() + L"\\tools\\DuskCellforge.exe"));
    play();
    ASSERT_TRUE(g_hidden_for_game);
    std::wstring record = dir / L"build-mingw\\DuskCellforge.cwd";
    // The file can exist before its text is written, so the wait is for content and not just for
    // the name.
    ASSERT_TRUE(pump_until([&] { return file_exists(record) && !read_file(record).empty(); }));
    std::string cwd = read_file(record);
    // Compared without regard to case, as Windows paths are.
    EXPECT_EQ(_stricmp(cwd.c_str(), narrow(dir.path()).c_str()), 0) << cwd << ", not the game's own folder";
    // the record comes before the window; the end of the test closes the game by its window
    EXPECT_TRUE(pump_until([] { return game_windows().size() == 1; }));
}

TEST_F(game_control, two_plays_start_two_games_and_each_end_brings_the_launcher_back)
{
    install_game(dir.path(), read_file(build_dir() + L"\\tools\\DuskCellforge.exe"));
    play();
    EXPECT_TRUE(g_hidden_for_game);
    EXPECT_FALSE(IsWindowVisible(g_hwnd));
    ASSERT_TRUE(pump_until([] { return game_windows().size() == 1; }));
    play();
    ASSERT_TRUE(pump_until([] { return game_windows().size() == 2; })) << "a second game runs beside the first";

    // The overlay is opened so that there is a topmost state and a Back to game row for the first
    // game's end to clear, although the other game is still running.
    show_settings_overlay();
    ASSERT_TRUE(topmost(g_hwnd));
    PostMessageW(game_windows()[0], WM_CLOSE, 0, 0);
    ASSERT_TRUE(pump_until([this] { return game_ends == 1; }));
    EXPECT_TRUE(IsWindowVisible(g_hwnd));
    EXPECT_FALSE(topmost(g_hwnd));
    EXPECT_FALSE(g_overlay);
    EXPECT_FALSE(g_hidden_for_game);
    EXPECT_EQ(item_index(L"Settings", L"Back to game"), -1);

    // Hidden by hand, so that being visible afterwards can only be the work of the second game's
    // end.
    ShowWindow(g_hwnd, SW_HIDE);
    PostMessageW(game_windows()[0], WM_CLOSE, 0, 0);
    ASSERT_TRUE(pump_until([this] { return game_ends == 2; })) << "the second game's end posts its own message";
    EXPECT_TRUE(IsWindowVisible(g_hwnd));
    EXPECT_TRUE(game_windows().empty());
}
