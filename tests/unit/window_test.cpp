// The launcher window with its real render target: its size and title, the boxes a drawn
// menu records and the bands its rows keep to, the value texts on two lines, keys, clicks,
// right-clicks, moves and wheel turns through the window procedure in the menu and in every
// dialog, the picker and the update panel, a click at 150 % scaling, closing while installing
// or while an update copies, coming back from the game, and the "Saved" notice.
// ctest: desktop
#include "game/game.h"
#include "menu/catalogue.h"
#include "menu/model.h"
#include "menu/mouse.h"
#include "menu/navigation.h"
#include "render/render.h"
#include "settings/settings.h"
#include "shell/foreground.h"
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

TEST_F(window, opens_at_the_layout_size_centred_in_its_work_area_with_its_title_and_class)
{
    RECT rc, outer;
    GetClientRect(g_hwnd, &rc);
    GetWindowRect(g_hwnd, &outer);
    UINT dpi = GetDpiForSystem();
    EXPECT_EQ(rc.right, MulDiv(1280, (int)dpi, 96));
    EXPECT_EQ(rc.bottom, MulDiv(720, (int)dpi, 96));
    MONITORINFO m = {};
    m.cbSize = sizeof m;
    GetMonitorInfoW(MonitorFromWindow(g_hwnd, MONITOR_DEFAULTTONEAREST), &m);
    EXPECT_NEAR(outer.left - m.rcWork.left, m.rcWork.right - outer.right, 1) << "centred across";
    EXPECT_NEAR(outer.top - m.rcWork.top, m.rcWork.bottom - outer.bottom, 1) << "and down";
    wchar_t text[64] = {};
    GetWindowTextW(g_hwnd, text, 64);
    EXPECT_STREQ(text, L"Duskmarrow - Cellforge");
    GetClassNameW(g_hwnd, text, 64);
    EXPECT_STREQ(text, L"DuskLauncher");
    EXPECT_EQ(GetWindowLongW(g_hwnd, GWL_STYLE) & WS_OVERLAPPEDWINDOW, (LONG)WS_OVERLAPPEDWINDOW);
}

// The window given a client size from outside, as a drag of its border would: the size it has then.
static std::pair<LONG, LONG> drag_to(int w, int h)
{
    RECT r = {0, 0, w, h};
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
    SetWindowPos(g_hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    RECT rc;
    GetClientRect(g_hwnd, &rc);
    return {rc.right, rc.bottom};
}

TEST_F(window, a_drag_stops_at_960_by_540_and_a_new_dpi_takes_the_suggested_rectangle)
{
    ASSERT_EQ(GetDpiForSystem(), 96u) << "the test prefix runs at 100 %";
    EXPECT_EQ(drag_to(640, 360), std::make_pair(960L, 540L));
    EXPECT_EQ(drag_to(1400, 300), std::make_pair(1400L, 540L)) << "each side stops on its own";
    EXPECT_EQ(drag_to(961, 541), std::make_pair(961L, 541L));

    // moved to a monitor at 150 %: Windows suggests the rectangle that keeps the window's size
    RECT suggested = {100, 80, 100 + 1460, 80 + 860};
    send(WM_DPICHANGED, MAKEWPARAM(144, 144), (LPARAM)&suggested);
    RECT outer;
    GetWindowRect(g_hwnd, &outer);
    EXPECT_EQ(std::make_tuple(outer.left, outer.top, outer.right, outer.bottom),
              std::make_tuple(suggested.left, suggested.top, suggested.right, suggested.bottom));
    float dpi_x = 0, dpi_y = 0;
    g_rt->GetDpi(&dpi_x, &dpi_y);
    EXPECT_EQ(std::make_pair(dpi_x, dpi_y), std::make_pair(144.0f, 144.0f)) << "the drawing follows";
    RECT rc;
    GetClientRect(g_hwnd, &rc);
    D2D1_SIZE_U pixels = g_rt->GetPixelSize();
    EXPECT_EQ(std::make_pair((LONG)pixels.width, (LONG)pixels.height), std::make_pair(rc.right, rc.bottom));
    draw_frame();
    EXPECT_FLOAT_EQ(g_w, rc.right * 96.0f / 144.0f) << "the layout is laid out at the new scale";
}

TEST_F(window, a_drawn_menu_records_the_tabs_then_the_rows_it_draws)
{
    at_rest(system, 0);
    const size_t rows = g_cats[system].items.size();
    ASSERT_EQ(rows, 9u);
    // of the tabs left of System's at 330, only the next is inside the canvas: 170; the one
    // at 10 would cross its left side. Of the rows, the sixth would cross the hint line, and the
    // three below it are not drawn either.
    ASSERT_EQ(g_hits.size(), 2u + 5u);
    EXPECT_EQ(std::make_tuple(g_hits[0].cat, g_hits[0].item, g_hits[0].x0), std::make_tuple(system - 1, -1, 110.0f));
    EXPECT_EQ(std::make_tuple(g_hits[1].cat, g_hits[1].item, g_hits[1].x0), std::make_tuple(system, -1, 270.0f));
    const HitBox& sel = g_hits[2];
    EXPECT_EQ(std::make_tuple(sel.x0, sel.y0, sel.x1, sel.y1, sel.cat, sel.item),
              std::make_tuple(278.0f, 290.0f, 1080.0f, 392.0f, system, 0));
    const HitBox& next = g_hits[3];
    EXPECT_EQ(std::make_tuple(next.y0, next.y1, next.item), std::make_tuple(396.0f, 448.0f, 1));
    EXPECT_EQ(g_hits.back().item, 4);

    g_mode = Mode::Installing;
    g_cat = 0;
    draw_frame();
    EXPECT_EQ(g_hits.size(), 7u) << "the install screen draws no menu and keeps the last boxes";
    g_mode = Mode::Menu;
    g_cats[system].items.clear();
    at_rest(system, 0);
    EXPECT_EQ(g_hits.size(), 2u) << "an empty category records only the tabs";
}

TEST_F(window, no_row_or_tab_is_drawn_across_the_hint_line_the_header_the_bar_or_the_canvas_sides)
{
    // every category at every selection, at rest and on the way from the row before and the
    // row after; the boxes a frame records are the rows and tabs it drew
    for (int32_t cat = 0; cat < (int32_t)g_cats.size(); cat++) {
        for (int32_t sel = 0; sel < (int32_t)g_cats[cat].items.size(); sel++) {
            for (float from : {0.0f, -0.6f, 0.3f, 0.6f, -0.3f}) {
                g_cat = cat;
                g_cat_pos = cat + from;
                g_cats[cat].sel = sel;
                g_cats[cat].sel_pos = sel + from;
                draw_frame();
                for (const HitBox& h : g_hits) {
                    if (h.item < 0) {
                        EXPECT_GE(h.x0, 0) << "tab " << h.cat << " from " << cat;
                        EXPECT_LE(h.x1, 1280) << "tab " << h.cat << " from " << cat;
                        continue;
                    }
                    bool below = h.y0 >= kRowsBelowBar.top && h.y1 <= kRowsBelowBar.bottom;
                    bool above = h.y0 >= kRowsAboveBar.top && h.y1 <= kRowsAboveBar.bottom;
                    EXPECT_TRUE(below || above) << "row " << h.item << " of " << cat << " at " << h.y0 << ".." << h.y1
                                                << " with " << sel << " selected";
                }
            }
        }
    }
    // and the bands keep clear of what is drawn beside them
    EXPECT_LE(kRowsBelowBar.bottom, kHintPlace.box.y0);
    EXPECT_GE(kRowsBelowBar.top, 266.0f) << "the bar's labels end at 264";
    EXPECT_LE(kRowsAboveBar.bottom, 170.0f) << "its icons begin at 170";
    EXPECT_GE(kRowsAboveBar.top, kVersionPlace.box.y1);
}

TEST_F(window, value_texts_take_a_second_line_and_only_a_third_is_cut)
{
    // every setting's value text, at every choice, shows whole in the value's two lines
    for (int i = 0; i < (int)g_settings.size(); i++)
        for (const auto& choice : g_settings[i].choices) {
            std::wstring text = choice.second + L"   \u00B7   " + g_settings[i].desc;
            EXPECT_TRUE(text_fits(text, kValuePlace)) << narrow(text);
            EXPECT_EQ(text_for_place(text, kValuePlace, kValuePlace.box), text);
        }
    const Rect& box = kValuePlace.box;
    const float w = box.x1 - box.x0, h = box.y1 - box.y0;
    std::wstring one_line = L"Close the launcher";
    std::wstring two_lines = setting_value_text(setting_position(L"Resolution"));
    ASSERT_FALSE(text_fits(two_lines, f_desc, w, h, 1)) << "a text too long for one line";
    EXPECT_EQ(text_for_place(two_lines, kValuePlace, box), two_lines) << "takes the second line";
    std::wstring three_lines;
    for (int i = 0; i < 40; i++) three_lines += L"word" + std::to_wstring(i) + L" ";
    std::wstring shown = text_for_place(three_lines, kValuePlace, box);
    EXPECT_TRUE(text_fits(shown, kValuePlace));
    ASSERT_EQ(shown.back(), L'\u2026') << "beyond two lines, an ellipsis";
    EXPECT_EQ(three_lines.compare(0, shown.size() - 1, shown, 0, shown.size() - 1), 0) << "the text's start";
    EXPECT_GT(shown.size(), 60u) << "two lines' worth of it";
    EXPECT_EQ(text_for_place(one_line, kValuePlace, box), one_line);
    // beside the picker the same text is cut to the narrower box's two lines
    std::wstring beside = text_for_place(two_lines, kValueBesidePanelPlace, kValueBesidePanelPlace.box);
    EXPECT_TRUE(text_fits(beside, kValueBesidePanelPlace));
    EXPECT_LT(kValueBesidePanelPlace.box.x1, kSidePanelLeft) << "nothing of the picker covers it";

    // a path far longer than two lines keeps the release's own folder at its end
    std::wstring path = L"C:\\Games\\" + std::wstring(300, L'x') + L"\\Duskmarrow-Cellforge";
    shown = text_for_place(path, kValuePlace, box);
    EXPECT_TRUE(text_fits(shown, kValuePlace)) << narrow(shown);
    EXPECT_EQ(shown.substr(0, 9), L"C:\\Games\\");
    EXPECT_EQ(shown.substr(shown.size() - 22), L"\u2026\\Duskmarrow-Cellforge");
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

    at_rest(system, about - 2);
    click(600, 386 + 62 + 28);  // About's row: two below the selected one, 62 a row from 386
    EXPECT_EQ(g_cats[system].sel, about);
    EXPECT_EQ(g_mode, Mode::Menu) << "the first click only selects";
    at_rest(system, about);
    click(1080, 392);  // the selected row's far corner runs it
    EXPECT_EQ(g_mode, Mode::Message);
    EXPECT_EQ(g_msg_title, L"About");

    click(5, 5);
    EXPECT_EQ(g_mode, Mode::Message) << "a click lands on what was drawn: the message is not yet";
    draw_frame();
    click(5, 5);  // a message closes on a click anywhere
    EXPECT_EQ(g_mode, Mode::Menu);
    send(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(600, 600));
    EXPECT_EQ(g_cats[system].sel, 0) << "a right-click is Back: to the first item";
}

TEST_F(window, a_yes_no_dialog_answers_its_buttons_while_a_click_beside_it_or_a_right_click_is_no)
{
    int yes = 0;
    struct Case {
        UINT msg;
        Target on;  // the point: a button's middle, the panel (its text), or beside it
        Mode after;
        int yes;
    };
    const Case cases[] = {
        {WM_LBUTTONDOWN, Target::Yes, Mode::Menu, 1},      {WM_LBUTTONDOWN, Target::No, Mode::Menu, 0},
        {WM_LBUTTONDOWN, Target::Outside, Mode::Menu, 0},  {WM_RBUTTONDOWN, Target::Yes, Mode::Menu, 0},
        {WM_LBUTTONDOWN, Target::Panel, Mode::Confirm, 0},
    };
    for (const Case& c : cases) {
        yes = 0;
        confirm(L"Install again?", L"The game is already installed.", [&] { yes++; });
        LPARAM yes_at = MAKELPARAM(430, 466);  // where Yes is drawn, before it is
        click(430, 466);
        EXPECT_EQ(g_mode, Mode::Confirm) << "a click before the dialog is drawn lands on nothing";
        draw_frame();
        ASSERT_EQ(target_point(Target::Yes), yes_at);
        LPARAM at = c.on == Target::Outside ? MAKELPARAM(100, 600)
                    : c.on == Target::Panel ? MAKELPARAM(640, 330)
                                            : target_point(c.on);
        send(c.msg, 0, at);
        EXPECT_EQ(g_mode, c.after) << (int)c.on;
        EXPECT_EQ(yes, c.yes) << (int)c.on;
        g_mode = Mode::Menu;
    }
    message(L"About", L"text");
    draw_frame();
    click(LOWORD(target_point(Target::Ok)), HIWORD(target_point(Target::Ok)));
    EXPECT_EQ(g_mode, Mode::Menu) << "OK closes a message";
}

TEST_F(window, a_click_on_a_choice_stores_it_a_move_highlights_it_and_beside_the_picker_is_back)
{
    const int screen = setting_position(L"Mode");
    open_choice(screen);
    draw_frame();
    ASSERT_EQ(g_choice_sel, 0);
    send(WM_MOUSEMOVE, 0, target_point(Target::Row, 1));
    EXPECT_EQ(g_choice_sel, 1) << "the row under the mouse is highlighted";
    on_key(Key::Up);
    send(WM_MOUSEMOVE, 0, target_point(Target::Row, 1));
    EXPECT_EQ(g_choice_sel, 0) << "a move to where the mouse already is moves nothing";
    EXPECT_FALSE(file_exists(dir / L"config.ini"));
    send(WM_LBUTTONDOWN, MK_LBUTTON, target_point(Target::Row, 1));
    EXPECT_EQ(g_mode, Mode::Menu);
    EXPECT_NE(read_file(dir / L"config.ini").find("Mode=fullscreen"), std::string::npos);

    std::string before = read_file(dir / L"config.ini");
    for (UINT msg : {(UINT)WM_LBUTTONDOWN, (UINT)WM_RBUTTONDOWN}) {
        open_choice(screen);
        draw_frame();
        send(WM_MOUSEMOVE, 0, target_point(Target::Row, 0));
        send(msg, 0, msg == WM_LBUTTONDOWN ? MAKELPARAM(300, 600) : target_point(Target::Row, 0));
        EXPECT_EQ(g_mode, Mode::Menu) << msg;
        EXPECT_EQ(read_file(dir / L"config.ini"), before) << "closed without storing";
    }
}

TEST_F(window, a_picker_of_more_choices_than_fit_scrolls_with_its_highlight)
{
    Setting many = g_settings[setting_position(L"Volume")];
    many.key = L"Many";
    many.choices.clear();
    for (int i = 0; i < 30; i++) many.choices.push_back({std::to_wstring(i), L"choice " + std::to_wstring(i)});
    many.def = L"0";
    g_settings.push_back(many);
    open_choice((int)g_settings.size() - 1);
    draw_frame();
    int rows = 0;
    for (const TargetBox& b : g_targets.boxes) rows += b.what == Target::Row;
    ASSERT_EQ(rows, 12) << "as many as fit between the header and the hint line";
    for (int i = 0; i < 20; i++) on_key(Key::Down);
    draw_frame();
    EXPECT_EQ(g_choice_first, 20 - 12 + 1) << "the list scrolls as far as the highlight needs";
    for (const TargetBox& b : g_targets.boxes) {
        EXPECT_GE(b.y0, kPanelsTop);
        EXPECT_LE(b.y1, kPanelsBottom);
        if (b.what == Target::Row) { EXPECT_TRUE(b.row >= 9 && b.row <= 20) << b.row; }
    }
    send(WM_LBUTTONDOWN, MK_LBUTTON, target_point(Target::Row, 9));
    EXPECT_NE(read_file(dir / L"config.ini").find("Many=9"), std::string::npos) << "the row clicked is the one stored";
    g_settings.pop_back();
}

TEST_F(window, the_update_panel_has_a_stop_button_while_the_download_can_stop)
{
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        g_upd.running = true;
        g_upd.downloading = true;
        g_upd.status = L"Downloading v0.0.8";
    }
    g_mode = Mode::Updating;
    draw_frame();
    send(WM_LBUTTONDOWN, MK_LBUTTON, target_point(Target::Stop));
    EXPECT_EQ(g_mode, Mode::Confirm);
    EXPECT_EQ(g_msg_title, L"Stop the update?");
    on_key(Key::Back);
    EXPECT_EQ(g_mode, Mode::Updating);

    set_update(true, true);  // unpacking: nothing can stop it now
    draw_frame();
    for (const TargetBox& b : g_targets.boxes) EXPECT_NE(b.what, Target::Stop);
    click(100, 600);
    send(WM_RBUTTONDOWN, 0, MAKELPARAM(640, 360));
    EXPECT_EQ(g_mode, Mode::Updating) << "neither a click beside it nor Back asks anything";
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

TEST_F(window, closing_while_an_update_goes_in_asks_first_and_no_returns_to_the_panel)
{
    set_update(true, true);
    g_mode = Mode::Updating;
    send(WM_CLOSE);
    EXPECT_EQ(g_mode, Mode::Confirm);
    EXPECT_EQ(g_msg_title, L"Quit during the update?");
    EXPECT_EQ(g_msg_text, L"The update is being applied. If you quit now, the launcher finishes or undoes it the next "
                          L"time it starts, and your saves are kept.");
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

static int g_foreground_asks = 0;
static BOOL WINAPI refuse_foreground(HWND)
{
    g_foreground_asks++;
    return FALSE;
}

TEST_F(window, back_from_the_game_a_refused_foreground_lifts_the_window_and_activation_brings_the_usual_rule_back)
{
    // another program, over the launcher, is what Windows activated when the game's window went
    HWND other = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 3000, 2000,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    g_set_foreground = refuse_foreground;
    g_foreground_asks = 0;
    g_hidden_for_game = true;
    ShowWindow(g_hwnd, SW_HIDE);
    SetForegroundWindow(other);
    send(kMsgGameEnded);
    EXPECT_EQ(g_foreground_asks, 1);
    EXPECT_TRUE(g_foreground_refused);
    EXPECT_TRUE(IsWindowVisible(g_hwnd));
    EXPECT_EQ(GetWindowLongW(g_hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << "through the topmost band, not left in it";
    EXPECT_TRUE(launcher_uncovered()) << "above the other program's window";
    send(WM_ACTIVATEAPP, FALSE);
    EXPECT_TRUE(g_foreground_refused) << "another program's activation changes nothing";
    send(WM_ACTIVATEAPP, TRUE);
    EXPECT_FALSE(g_foreground_refused) << "once active, the controller follows the foreground again";

    g_set_foreground = SetForegroundWindow;  // granted, as Wine always does
    ShowWindow(g_hwnd, SW_HIDE);
    SetForegroundWindow(other);
    send(kMsgGameEnded);
    EXPECT_FALSE(g_foreground_refused);
    EXPECT_EQ(GetForegroundWindow(), g_hwnd);
    DestroyWindow(other);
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
