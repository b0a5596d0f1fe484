// Where things go on the canvas, as plain arithmetic: where a row of the menu may be drawn
// and how it fades, the tabs at the canvas's sides, the panels' lists with their scroll bars,
// the dialogs that grow with their text, the buttons, what a point lands on, and the cut of a
// text to what its box holds.
#include "menu/mouse.h"
#include "render/placement.h"
#include "render/render.h"
#include "support.h"
#include <gtest/gtest.h>
#include <string>
#include <tuple>

TEST(row_bands, a_row_shows_well_inside_a_band_fades_near_its_edge_and_is_gone_across_it)
{
    struct Case {
        float top, bottom, fade;
        const char* what;
    };
    // clang-format off
    const Case cases[] = {
        {290, 392, 1,      "the selected row at rest, 22 below the bar"},
        {396, 448, 1,      "the row below it"},
        {520, 572, 1,      "a row 96 above the hint line"},
        {582, 634, 34 / 62.0f, "the last row that fits fades: more follow"},
        {644, 696, 0,      "a row across the hint line is not drawn"},
        {616, 668, 0,      "a row touching the hint line's band"},
        {96, 148, 1,       "the row above the bar"},
        {34, 86, 0,        "a row across the header"},
        {200, 252, 0,      "a row sliding through the bar"},
        {272, 324, 0.2f,   "a row coming out from under the bar"},
        {80, 132, 4 / 18.0f, "a row sliding up into the header"},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_NEAR(row_fade(c.top, c.bottom), c.fade, 1e-5) << c.what;
    // a row never shows past either band's edge, at any place it slides through
    for (float top = -200; top < 800; top += 0.5f) {
        float fade = row_fade(top, top + 52);
        EXPECT_GE(fade, 0);
        EXPECT_LE(fade, 1);
        bool inside = (top >= kRowsAboveBar.top && top + 52 <= kRowsAboveBar.bottom) ||
                      (top >= kRowsBelowBar.top && top + 52 <= kRowsBelowBar.bottom);
        if (!inside) { EXPECT_EQ(fade, 0) << top; }
    }
}

TEST(row_bands, tabs_fade_out_before_the_canvas_sides)
{
    EXPECT_EQ(tab_fade(270, 390), 1);  // the selected tab
    EXPECT_EQ(tab_fade(110, 230), 1);  // the one left of it
    EXPECT_EQ(tab_fade(-50, 70), 0);   // two left: it would cross the left side
    EXPECT_NEAR(tab_fade(30, 150), 0.5f, 1e-6);
    EXPECT_EQ(tab_fade(1070, 1190), 1);  // five right
    EXPECT_NEAR(tab_fade(1190, 1250), 0.5f, 1e-6);
    EXPECT_EQ(tab_fade(1230, 1350), 0);
}

TEST(list_panels, a_list_centres_grows_with_its_rows_and_scrolls_past_what_fits)
{
    struct Case {
        int32_t rows;
        float row_h, status_h, apart_h;
        int32_t most, visible;
        float top, bottom;
        const char* what;
    };
    // clang-format off
    const Case cases[] = {
        {4,  40, 0,  0,  0, 4,  232, 488, "a picker of four choices"},
        {2,  40, 0,  0,  0, 2,  272, 448, "of two"},
        {11, 40, 0,  0,  0, 11, 92,  628, "Volume's eleven"},
        {15, 40, 0,  0,  0, 12, 80,  656, "fifteen: twelve in view, within the bounds"},
        {0,  50, 30, 40, 8, 0,  271, 449, "a browser still looking"},
        {0,  50, 76, 40, 8, 0,  248, 472, "a browser that found nothing"},
        {2,  50, 0,  40, 8, 2,  236, 484, "two packages and Other location"},
        {20, 50, 0,  40, 8, 8,  86,  634, "twenty packages: eight in view"},
        {20, 50, 30, 40, 8, 8,  80,  658, "and still looking"},
    };
    // clang-format on
    for (const Case& c : cases) {
        ListPanel l = list_panel(c.rows, c.row_h, c.status_h, c.apart_h, c.most);
        EXPECT_EQ(l.visible, c.visible) << c.what;
        EXPECT_FLOAT_EQ(l.top, c.top) << c.what;
        EXPECT_FLOAT_EQ(l.bottom, c.bottom) << c.what;
        EXPECT_GE(l.top, kPanelsTop) << c.what;
        EXPECT_LE(l.bottom, kPanelsBottom) << c.what;
        EXPECT_FLOAT_EQ(l.rows_top, l.top + 66) << c.what;
        EXPECT_FLOAT_EQ(l.status_top, l.rows_top + c.row_h * c.visible) << c.what;
        if (c.apart_h > 0) {
            EXPECT_FLOAT_EQ(l.apart_top, l.status_top + c.status_h + kApartGap) << c.what << ": set apart";
            EXPECT_FLOAT_EQ(l.apart_top + c.apart_h + 30, l.bottom) << c.what;
        }
    }
}

TEST(list_panels, the_scroll_bars_thumb_shows_the_share_in_view_and_where_it_is)
{
    const struct {
        int32_t first, visible, count;
        float y0, y1;
    } cases[] = {
        {0, 8, 8, 100, 500},                              // all in view: the whole track
        {0, 8, 16, 100, 300},                             // half in view, at the top
        {8, 8, 16, 300, 500},                             // at the bottom
        {4, 8, 16, 200, 400},                             // halfway
        {0, 8, 400, 100, 116},                            // a long list: the thumb stays 16 long
        {392, 8, 400, 484, 500}, {900, 8, 16, 300, 500},  // a first row past the end counts as the last place
    };
    for (const auto& c : cases) {
        Span s = scroll_thumb(100, 500, c.first, c.visible, c.count);
        EXPECT_NEAR(s.y0, c.y0, 1e-3) << c.first << " of " << c.count;
        EXPECT_NEAR(s.y1, c.y1, 1e-3) << c.first << " of " << c.count;
    }
}

TEST(list_panels, the_list_moves_only_as_far_as_the_highlight_needs)
{
    EXPECT_EQ(scroll_to_show(0, 7, 13, 8), 0);
    EXPECT_EQ(scroll_to_show(0, 8, 13, 8), 1);
    EXPECT_EQ(scroll_to_show(5, 12, 13, 8), 5);
    EXPECT_EQ(scroll_to_show(5, 4, 13, 8), 4);
    EXPECT_EQ(scroll_to_show(9, 12, 13, 8), 5) << "never past the end";
    EXPECT_EQ(scroll_to_show(3, 1, 2, 8), 0) << "a short list never scrolls";
}

TEST(dialogs, a_dialog_keeps_its_place_for_a_short_text_and_grows_centred_for_a_long_one)
{
    DialogPanel d = dialog_panel(40);
    EXPECT_EQ(std::make_pair(d.top, d.bottom), std::make_pair(220.0f, 500.0f));
    EXPECT_EQ(std::make_pair(d.text_top, d.text_bottom), std::make_pair(308.0f, 438.0f));
    d = dialog_panel(230);
    EXPECT_EQ(std::make_pair(d.top, d.bottom), std::make_pair(170.0f, 550.0f));
    EXPECT_FLOAT_EQ(d.text_bottom - d.text_top, 230);
    d = dialog_panel(5000);  // a text longer than any dialog holds is cut to the box
    EXPECT_EQ(std::make_pair(d.top, d.bottom), std::make_pair(kPanelsTop, kPanelsBottom));
    EXPECT_FLOAT_EQ(d.text_bottom - d.text_top, 430);
}

TEST(dialogs, buttons_stand_in_the_last_row_left_to_right)
{
    Rect yes = button_box(500, 0), no = button_box(500, 1), stop = button_box(500, 0, kWideButtonWidth);
    EXPECT_EQ(std::make_tuple(yes.x0, yes.y0, yes.x1, yes.y1), std::make_tuple(330.0f, 448.0f, 530.0f, 484.0f));
    EXPECT_EQ(std::make_tuple(no.x0, no.x1), std::make_tuple(546.0f, 746.0f));
    EXPECT_EQ(stop.x1, 590.0f);
    // the label's place inside a button is inside it
    for (const TextPlace* p : {&kButtonLabelPlace, &kWideButtonLabelPlace}) {
        EXPECT_GE(p->box.x0, 0);
        EXPECT_GE(p->box.y0, 0);
        EXPECT_LE(p->box.y1, kButtonHeight);
    }
    EXPECT_LE(kButtonLabelPlace.box.x1, kButtonWidth);
    EXPECT_LE(kWideButtonLabelPlace.box.x1, kWideButtonWidth);
}

TEST(targets, a_point_lands_on_the_first_box_that_holds_it_edges_included_else_beside_the_panel)
{
    const std::vector<TargetBox> boxes = {
        {776, 158, 1184, 194, Target::Row, 0},
        {776, 198, 1184, 234, Target::Row, 1},
        {330, 448, 530, 484, Target::Yes, -1},
        {760, 92, 1200, 628, Target::Panel, -1},  // the panel, last: under its rows
    };
    struct Case {
        float x, y;
        Target what;
        int32_t row;
    };
    const Case cases[] = {
        {900, 170, Target::Row, 0},           {776, 234, Target::Row, 1},  // a corner
        {900, 196, Target::Panel, -1},                                     // between two rows
        {1195, 300, Target::Panel, -1},                                    // the panel's margin
        {330, 484, Target::Yes, -1},          {600, 300, Target::Outside, -1},
        {-100, 300, Target::Outside, -1},  // in a letterbox band
        {1200.01f, 300, Target::Outside, -1},
    };
    for (const Case& c : cases) {
        Aim a = aim_at(boxes, c.x, c.y);
        EXPECT_EQ(a.what, c.what) << c.x << "," << c.y;
        EXPECT_EQ(a.row, c.row) << c.x << "," << c.y;
    }
    EXPECT_EQ(aim_at({}, 500, 500).what, Target::Outside);
}

// A stand-in for a box's measure: a line holds `width` characters, words wrap whole, and a
// word longer than a line is broken in it, as DirectWrite does.
static std::function<bool(const std::wstring&)> lines_of(size_t width, int lines)
{
    return [=](const std::wstring& text) {
        int used = 1;
        size_t col = 0;
        size_t i = 0;
        while (i < text.size()) {
            size_t end = text.find(L' ', i);
            if (end == std::wstring::npos) end = text.size();
            size_t word = end - i;
            if (col > 0 && col + 1 + word > width) {
                used++;
                col = 0;
            } else if (col > 0) {
                col++;
            }
            while (word > width - col) {
                word -= width - col;
                used++;
                col = 0;
            }
            col += word;
            i = end + 1;
        }
        return used <= lines;
    };
}

TEST(cut_texts, a_text_is_cut_only_beyond_its_lines_at_a_word_with_an_ellipsis)
{
    struct Case {
        const wchar_t* text;
        size_t width;
        int lines;
        const wchar_t* shown;
        const wchar_t* one_more;  // the next longer cut, which would not fit
    };
    // clang-format off
    const Case cases[] = {
        {L"Close the launcher",                                     20, 2, L"Close the launcher",                nullptr},
        {L"Applies the next time the game starts.",                 24, 2, L"Applies the next time the game starts.", nullptr},
        {L"Applies the next time the game starts, after a restart.", 20, 2, L"Applies the next time the game\u2026", L"Applies the next time the game starts\u2026"},
        {L"one two three four five six",                            10, 2, L"one two three\u2026",                L"one two three four\u2026"},
        {L"1920 x 1080   \u00B7   The picture",                    12, 1, L"1920 x 1080\u2026",                  nullptr},  // no separator left hanging
        {L"Supercalifragilistic",                                    8, 1, L"Superca\u2026",                      nullptr},  // a word longer than the line is cut in it
        {L"anything",                                                1, 1, L"\u2026",                             nullptr},  // room for the sign alone
    };
    // clang-format on
    for (const Case& c : cases) {
        auto fits = lines_of(c.width, c.lines);
        std::wstring shown = cut_to_fit(c.text, fits);
        EXPECT_EQ(shown, c.shown) << narrow(c.text);
        EXPECT_TRUE(fits(shown)) << "what is shown fits";
        if (c.one_more) { EXPECT_FALSE(fits(c.one_more)) << "a word more would not"; }
    }
}

TEST(cut_texts, a_path_keeps_its_last_part_whole_after_the_ellipsis)
{
    auto fits = lines_of(40, 1);
    std::wstring path = L"C:\\Games\\a-folder-with-a-long-name\\and-another-below-it\\Duskmarrow-Cellforge";
    std::wstring shown = cut_to_fit(path, fits);
    EXPECT_EQ(shown.substr(shown.size() - 22), L"\u2026\\Duskmarrow-Cellforge") << "the release's folder shows";
    EXPECT_EQ(shown.substr(0, 9), L"C:\\Games\\") << "and the path's start";
    EXPECT_TRUE(fits(shown));
    // a last part too long to keep whole: then the end is cut like any text
    std::wstring long_tail = L"C:\\" + std::wstring(60, L'x');
    shown = cut_to_fit(long_tail, fits);
    EXPECT_EQ(shown.substr(0, 4), L"C:\\x");
    EXPECT_EQ(shown.back(), L'\u2026');
    EXPECT_TRUE(fits(shown));
}

TEST(cut_texts, a_cut_never_splits_a_surrogate_pair)
{
    // each emoji is a pair of code units; a box of 7 units holds three and a half of them
    std::wstring text;
    for (int i = 0; i < 10; i++) text += L"\U0001F3AE";
    std::wstring shown = cut_to_fit(text, [](const std::wstring& t) { return t.size() <= 8; });
    EXPECT_EQ(shown, std::wstring(L"\U0001F3AE\U0001F3AE\U0001F3AE") + L"\u2026");
}
