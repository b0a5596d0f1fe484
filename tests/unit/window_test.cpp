// The launcher window with its real render target: its size and title, the boxes a drawn
// menu records, keys, clicks and wheel turns through the window procedure, a click at 150 %
// scaling, closing while installing or while an update copies, coming back from the game,
// and the "Saved" notice.
// ctest: desktop
#include "game/game.h"
#include "menu/catalogue.h"
#include "menu/model.h"
#include "menu/navigation.h"
#include "render/render.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support.h"
#include "update/update.h"
#include <gtest/gtest.h>
#include <tuple>

class window : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { prepare_window_and_drawing(); }
    void SetUp() override
    {
        start_menu_in(dir.path());
        write_file(dir / L"version.txt", "0.0.7\n");
        system = category_index(L"System");
        ASSERT_GE(system, 1);
        g_cat_pos = (float)g_cat;
        g_hwnd = create_main_window(GetModuleHandleW(nullptr));
        ASSERT_NE(g_hwnd, nullptr);
        ShowWindow(g_hwnd, SW_SHOW);
        draw_frame();
        ASSERT_NE(g_rt, nullptr);
    }
    void TearDown() override
    {
        release_render_target();
        if (IsWindow(g_hwnd)) DestroyWindow(g_hwnd);
        g_hwnd = nullptr;
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {}
    }
    static void set_update(bool running, bool applying)
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        g_upd.running = running;
        g_upd.applying = applying;
    }
    static LRESULT send(UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return SendMessageW(g_hwnd, msg, wp, lp); }
    static void click(int x, int y) { send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }
    // Asks to close and answers Yes: the window goes and the message loop is told to end.
    static void close_and_answer_yes()
    {
        send(WM_CLOSE);
        on_key(Key::Select);
        EXPECT_FALSE(IsWindow(g_hwnd));
        MSG m;
        EXPECT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    }
    static void at_rest(int cat, int sel)
    {
        g_cat = cat;
        g_cat_pos = (float)cat;
        g_cats[cat].sel = sel;
        g_cats[cat].sel_pos = (float)sel;
        draw_frame();
    }
    TempDir dir;
    int32_t system = -1;  // the last category; the tab left of it is drawn beside it
};

TEST_F(window, opens_at_the_layout_size_with_its_title_and_class)
{
    RECT rc;
    GetClientRect(g_hwnd, &rc);
    UINT dpi = GetDpiForSystem();
    EXPECT_EQ(rc.right, MulDiv(1280, (int)dpi, 96));
    EXPECT_EQ(rc.bottom, MulDiv(720, (int)dpi, 96));
    wchar_t text[64] = {};
    GetWindowTextW(g_hwnd, text, 64);
    EXPECT_STREQ(text, L"Duskmarrow - Cellforge");
    GetClassNameW(g_hwnd, text, 64);
    EXPECT_STREQ(text, L"DuskLauncher");
    EXPECT_EQ(GetWindowLongW(g_hwnd, GWL_STYLE) & WS_OVERLAPPEDWINDOW, (LONG)WS_OVERLAPPEDWINDOW);
}

TEST_F(window, a_drawn_menu_records_the_tabs_then_the_rows_of_the_current_category)
{
    at_rest(system, 0);
    const size_t tabs = g_cats.size(), rows = g_cats[system].items.size();
    ASSERT_GE(rows, 2u);
    ASSERT_EQ(g_hits.size(), tabs + rows);
    for (int i = 0; i < (int)tabs; i++) {
        EXPECT_EQ(g_hits[i].cat, i);
        EXPECT_EQ(g_hits[i].item, -1);
        EXPECT_FLOAT_EQ(g_hits[i].x0, 330 + 160 * (i - system) - 60);
    }
    const HitBox& sel = g_hits[tabs];
    EXPECT_EQ(std::make_tuple(sel.x0, sel.y0, sel.x1, sel.y1, sel.cat, sel.item),
              std::make_tuple(278.0f, 290.0f, 1080.0f, 392.0f, system, 0));
    const HitBox& next = g_hits[tabs + 1];
    EXPECT_EQ(std::make_tuple(next.y0, next.y1, next.item), std::make_tuple(386.0f, 448.0f, 1));

    g_mode = Mode::Installing;
    g_cat = 0;
    draw_frame();
    EXPECT_EQ(g_hits.size(), tabs + rows) << "the install screen draws no menu and keeps the last boxes";
    g_mode = Mode::Menu;
    g_cat = system;

    g_cats[system].items.clear();
    draw_frame();
    EXPECT_EQ(g_hits.size(), tabs) << "an empty category records only the tabs";
}

TEST_F(window, value_texts_keep_to_one_line_and_a_path_is_cut_in_its_middle)
{
    ASSERT_NE(f_value, nullptr);
    EXPECT_EQ(f_value->GetWordWrapping(), DWRITE_WORD_WRAPPING_NO_WRAP);
    DWRITE_TRIMMING trimming = {};
    IDWriteInlineObject* sign = nullptr;
    ASSERT_EQ(f_value->GetTrimming(&trimming, &sign), S_OK);
    EXPECT_EQ(trimming.granularity, DWRITE_TRIMMING_GRANULARITY_CHARACTER);
    EXPECT_EQ(trimming.delimiter, (UINT32)L'\\') << "the text from the last separator on is kept";
    EXPECT_EQ(trimming.delimiterCount, 1u);
    EXPECT_NE(sign, nullptr) << "an ellipsis marks the cut";
    if (sign) sign->Release();

    // laid out in the value's row, a path far wider than it takes one line within the row
    std::wstring path = L"C:\\Games\\" + std::wstring(200, L'x') + L"\\Duskmarrow-Cellforge";
    IDWriteTextLayout* layout = nullptr;
    ASSERT_EQ(g_dw->CreateTextLayout(path.c_str(), (UINT32)path.size(), f_value, 1064 - 374, 40, &layout), S_OK);
    DWRITE_TEXT_METRICS m = {};
    layout->GetMetrics(&m);
    layout->Release();
    EXPECT_EQ(m.lineCount, 1u);
    EXPECT_LE(m.width, 1064.0f - 374.0f);
}

TEST_F(window, minimising_sizes_the_target_to_nothing_and_restoring_brings_it_back)
{
    ShowWindow(g_hwnd, SW_MINIMIZE);
    D2D1_SIZE_U size = g_rt->GetPixelSize();
    EXPECT_EQ(std::make_pair(size.width, size.height), std::make_pair(0u, 0u));
    ShowWindow(g_hwnd, SW_RESTORE);
    RECT rc;
    GetClientRect(g_hwnd, &rc);
    size = g_rt->GetPixelSize();
    EXPECT_EQ(std::make_pair(size.width, size.height), std::make_pair((UINT32)rc.right, (UINT32)rc.bottom));
    EXPECT_GT(size.width, 0u);
}

TEST_F(window, keys_map_to_menu_keys_and_other_keys_do_nothing)
{
    // clang-format off
    const struct { WPARAM vk; bool closes; } dialog_keys[] = {
        {VK_LEFT, false}, {VK_RIGHT, false}, {VK_UP, false},    {VK_DOWN, false}, {VK_RETURN, true},
        {VK_SPACE, true}, {VK_ESCAPE, true}, {VK_BACK, true},   {'A', false},     {VK_TAB, false},
        {VK_F1, false},   {VK_DELETE, false},
    };
    for (const auto& k : dialog_keys) {
        message(L"T", L"text");
        send(WM_KEYDOWN, k.vk);
        EXPECT_EQ(g_mode, k.closes ? Mode::Menu : Mode::Message) << "virtual key " << k.vk;
    }
    // from the third row of the last category, System; cat is the move in categories
    const struct { WPARAM vk; int cat, sel; } menu_keys[] = {
        {VK_LEFT, -1, 2}, {VK_RIGHT, 0, 2}, {VK_UP, 0, 1}, {VK_DOWN, 0, 3}, {VK_ESCAPE, 0, 0}, {VK_BACK, 0, 0},
        {'A', 0, 2},
    };
    ASSERT_EQ(system, (int32_t)g_cats.size() - 1);
    ASSERT_GE(g_cats[system].items.size(), 4u);
    ASSERT_GE(g_cats[system - 1].items.size(), 3u);
    for (const auto& k : menu_keys) {
        g_mode = Mode::Menu;
        g_cat = system;
        g_cats[system].sel = 2;
        g_cats[system - 1].sel = 2;
        send(WM_KEYDOWN, k.vk);
        EXPECT_EQ(g_cat, system + k.cat) << "virtual key " << k.vk;
        EXPECT_EQ(g_cats[g_cat].sel, k.sel) << "virtual key " << k.vk;
    }
    // clang-format on
}

TEST_F(window, each_wheel_message_moves_one_item_whatever_its_delta)
{
    const struct {
        short delta;
        int sel;
    } turns[] = {{120, 1}, {-120, 3}, {1, 1}, {-1, 3}, {0, 3}, {360, 1}};
    for (const auto& w : turns) {
        g_cat = system;
        g_cats[system].sel = 2;
        send(WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)w.delta));
        EXPECT_EQ(g_cats[system].sel, w.sel) << w.delta;
    }
}

TEST_F(window, clicks_pick_a_tab_then_select_and_run_an_item)
{
    const int32_t about = item_index(L"System", L"About");
    ASSERT_GE(about, 1);
    at_rest(system, 0);
    g_cats[0].sel = 0;
    click(330, 140);  // above the bar: nothing there
    EXPECT_EQ(g_cat, system);
    click(330 - 160, 170);  // the tab left of System's, top edge
    EXPECT_EQ(g_cat, system - 1);
    EXPECT_EQ(g_cats[system - 1].sel, 0);

    at_rest(system, 0);
    click(600, 386 + 62 * (about - 1) + 28);  // About's row: below the selected one, 62 a row from 386
    EXPECT_EQ(g_cats[system].sel, about);
    EXPECT_EQ(g_mode, Mode::Menu) << "the first click only selects";
    at_rest(system, about);
    click(1080, 392);  // the selected row's far corner runs it
    EXPECT_EQ(g_mode, Mode::Message);
    EXPECT_EQ(g_msg_title, L"About");

    click(5, 5);  // a message closes on a click anywhere
    EXPECT_EQ(g_mode, Mode::Menu);

    confirm(L"Q?", L"text", nullptr);
    click(600, 340);
    EXPECT_EQ(g_mode, Mode::Confirm);
    open_choice(0);
    click(900, 340);
    EXPECT_EQ(g_mode, Mode::Choice);
    EXPECT_EQ(g_choice_sel, 0);
}

TEST_F(window, a_click_at_150_percent_lands_on_the_item_drawn_there)
{
    // a 1440 x 810 client whose target runs at 144 dpi is 960 x 540 units: content scale 0.75
    RECT r = {0, 0, 1440, 810};
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(g_hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    RECT rc;
    GetClientRect(g_hwnd, &rc);
    ASSERT_EQ(std::make_pair(rc.right, rc.bottom), std::make_pair(1440L, 810L));
    g_rt->SetDpi(144, 144);
    at_rest(system, 0);
    ASSERT_FLOAT_EQ(g_w, 960);
    ASSERT_FLOAT_EQ(g_scale, 0.75f);
    // the second row is drawn at layout 278..1080 x 386..448, so at pixels 469..1215 x 434..504;
    // read as plain units the same click would be right of every row
    click(900, 470);
    EXPECT_EQ(g_cats[system].sel, 1);
    // the tab left of System's, at layout (110..230, 170..266)
    click(191, 225);
    EXPECT_EQ(g_cat, system - 1);
}

TEST_F(window, a_click_in_a_letterbox_band_does_nothing_even_on_a_tab_drawn_there)
{
    // a 1900 x 600 client: scale 600 / 720, the canvas centred with bands of 416.7 pixels
    RECT r = {0, 0, 1900, 600};
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(g_hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    at_rest(system, 0);
    ASSERT_FLOAT_EQ(g_w, 1900);
    // the first tab lies at layout x 270 - 160 * system (-370..-250 for the fifth), in the left band
    const int first_tab = (int)(416.67f + (330 - 160 * system) * 600.0f / 720.0f);
    ASSERT_LT(first_tab, 416);
    click(first_tab, 167);
    EXPECT_EQ(g_cat, system);
    // the tab left of System's, at layout (110..230, 170..266), is inside the canvas
    click(558, 167);
    EXPECT_EQ(g_cat, system - 1);
}

TEST_F(window, closing_while_installing_asks_first_and_yes_ends_the_launcher)
{
    g_mode = Mode::Installing;
    send(WM_CLOSE);
    EXPECT_EQ(g_mode, Mode::Confirm);
    EXPECT_EQ(g_msg_title, L"Stop installing and quit?");
    EXPECT_EQ(g_msg_text, L"The installation stops now. Next time it resumes from the step it was on.");
    on_key(Key::Back);
    EXPECT_EQ(g_mode, Mode::Menu);
    EXPECT_TRUE(IsWindow(g_hwnd));

    g_mode = Mode::Installing;
    close_and_answer_yes();
}

TEST_F(window, closing_while_an_update_copies_asks_first_and_no_returns_to_the_panel)
{
    set_update(true, true);
    g_mode = Mode::Updating;
    send(WM_CLOSE);
    EXPECT_EQ(g_mode, Mode::Confirm);
    EXPECT_EQ(g_msg_title, L"Quit during the update?");
    EXPECT_EQ(
        g_msg_text,
        L"The update is being applied. Quitting now leaves the release half-updated; the next update repairs it.");
    on_key(Key::Back);
    EXPECT_EQ(g_mode, Mode::Updating) << "No goes back to the update panel";
    EXPECT_TRUE(IsWindow(g_hwnd));

    close_and_answer_yes();
}

TEST_F(window, closing_after_an_update_has_ended_closes_at_once)
{
    set_update(false, true);  // the flag of the last update stays until the next one starts
    send(WM_CLOSE);
    EXPECT_FALSE(IsWindow(g_hwnd));
}

TEST_F(window, closing_with_a_dialog_open_closes_at_once)
{
    message(L"T", L"text");
    send(WM_CLOSE);
    EXPECT_FALSE(IsWindow(g_hwnd));
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(m.wParam, 0u);
}

TEST_F(window, the_end_of_the_game_brings_the_window_back_without_the_overlay_entries)
{
    g_overlay = true;
    build_menu();
    ASSERT_EQ(item_index(L"Settings", L"Back to game"), 0);
    g_hidden_for_game = true;
    ShowWindow(g_hwnd, SW_HIDE);
    SetWindowPos(g_hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    send(kMsgGameEnded);
    EXPECT_FALSE(g_overlay);
    EXPECT_EQ(item_index(L"Settings", L"Back to game"), -1);
    EXPECT_FALSE(g_hidden_for_game);
    EXPECT_TRUE(IsWindowVisible(g_hwnd));
    EXPECT_EQ(GetWindowLongW(g_hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
}

// A stand-in for the running game: a top-level window of the game's class.
static HWND open_game_window()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kGameWindowClass;
    RegisterClassW(&wc);
    return CreateWindowExW(0, kGameWindowClass, L"game", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

TEST_F(window, saved_shows_only_for_a_changed_restart_setting_while_the_game_runs)
{
    // Volume is taken at once, Resolution and VSync are read at the game's start
    const int volume = setting_position(L"Volume"), resolution = setting_position(L"Resolution"),
              vsync = setting_position(L"VSync");
    HWND game = open_game_window();
    ASSERT_NE(game, nullptr);
    struct Case {
        int setting;
        bool change;
        bool saved;
    };
    const Case with_game[] = {
        {resolution, true, true}, {resolution, false, false}, {vsync, true, true}, {volume, true, false}};
    for (const Case& c : with_game) {
        open_choice(c.setting);
        if (c.change) on_key(g_choice_sel == 0 ? Key::Down : Key::Up);
        on_key(Key::Select);
        EXPECT_EQ(g_mode, c.saved ? Mode::Message : Mode::Menu) << c.setting << (c.change ? " changed" : " same");
        if (c.saved) {
            EXPECT_EQ(g_msg_title, L"Saved");
            EXPECT_EQ(g_msg_text, L"This one applies the next time the game starts.");
        }
        g_mode = Mode::Menu;
    }
    DestroyWindow(game);
    open_choice(resolution);
    on_key(g_choice_sel == 0 ? Key::Down : Key::Up);
    on_key(Key::Select);
    EXPECT_EQ(g_mode, Mode::Menu) << "no notice while the game is not running";
    EXPECT_NE(read_file(dir / L"config.ini").find("Resolution="), std::string::npos);
}
