// Icons without the icon font: the choice between glyph and shape, the real font
// collection's answers, every icon the menu and the picker use having a shape that reads,
// the path language, and where a shape sits in its box.
#include "game/game.h"
#include "menu/catalogue.h"
#include "menu/model.h"
#include "render/icons.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support.h"
#include <gtest/gtest.h>
#include <set>

// ---------------------------------------------------------------------------
// the choice
// ---------------------------------------------------------------------------

TEST(icon_choice, the_glyph_is_drawn_only_where_the_font_has_it)
{
    const struct {
        bool family_found, glyph_found, has_shape;
        IconSource expected;
        const char* what;
        // clang-format off
    } cases[] = {
        // family  glyph  shape  source               case
        {true,     true,  true,  IconSource::Glyph,  "font present with the glyph"},
        {true,     true,  false, IconSource::Glyph,  "font present with the glyph, no shape"},
        {true,     false, true,  IconSource::Shape,  "font present without the glyph"},
        {false,    false, true,  IconSource::Shape,  "font missing"},
        {true,     false, false, IconSource::Glyph,  "no glyph and no shape: nothing better than the font"},
        {false,    false, false, IconSource::Glyph,  "font missing and no shape"},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(icon_source({c.family_found, c.glyph_found}, c.has_shape), c.expected) << c.what;
}

class icon_fonts : public fresh_launcher {
  protected:
    static void SetUpTestSuite() { create_factories(); }
};

TEST_F(icon_fonts, the_system_collection_tells_a_present_glyph_from_a_missing_glyph_and_a_missing_family)
{
    ASSERT_NE(g_dw, nullptr);
    // the test prefix maps "Segoe UI" to DejaVu Sans, which has letters and no icon codes
    const struct {
        const wchar_t* family;
        UINT32 code;
        bool family_found, glyph_found;
        const char* what;
        // clang-format off
    } cases[] = {
        // family                    code     family  glyph  case
        {L"Segoe UI",                L'A',    true,   true,  "font present with the glyph"},
        {L"Segoe UI",                0xE73E,  true,   false, "font present without the glyph"},
        {L"Dusk No Such Icon Font",  0xE73E,  false,  false, "font missing"},
    };
    // clang-format on
    for (const auto& c : cases) {
        GlyphCheck got = check_glyph(g_dw, c.family, c.code);
        EXPECT_EQ(got.family_found, c.family_found) << c.what;
        EXPECT_EQ(got.glyph_found, c.glyph_found) << c.what;
    }
    EXPECT_FALSE(check_glyph(nullptr, L"Segoe UI", L'A').family_found) << "no factory: nothing found";
}

// The codes the catalogue (overlay entries included), the settings and the picker draw.
static std::set<wchar_t> icons_in_use()
{
    TempDir dir;
    use_root(dir.path());
    build_settings();
    g_overlay = true;
    build_menu();
    g_overlay = false;
    std::set<wchar_t> codes = {L'\xE73E'};  // the picker's check mark
    for (const Category& c : g_cats) {
        codes.insert(c.icon);
        for (const Item& i : c.items) codes.insert(i.icon);
    }
    for (const Setting& s : g_settings) codes.insert(s.icon);
    return codes;
}

TEST_F(icon_fonts, without_the_icon_font_every_icon_in_use_is_drawn_from_a_shape)
{
    // no Wine prefix has "Segoe MDL2 Assets"; on Windows the font draws them
    wchar_t family[64] = {};
    ASSERT_NE(f_icon_item, nullptr);
    f_icon_item->GetFontFamilyName(family, 64);
    ASSERT_STREQ(family, L"Segoe MDL2 Assets");
    if (check_glyph(g_dw, family, 0xE73E).glyph_found) GTEST_SKIP() << "the icon font is installed here";
    std::set<wchar_t> codes = icons_in_use();
    EXPECT_GE(codes.size(), 20u);
    for (wchar_t code : codes) EXPECT_TRUE(icon_drawn_as_shape(code)) << "U+" << std::hex << (int)code;
    EXPECT_FALSE(icon_drawn_as_shape(L'A')) << "only icon codes have shapes";
    release_icons();
    EXPECT_FALSE(icon_drawn_as_shape(0xE73E));
    prepare_icons();
    EXPECT_TRUE(icon_drawn_as_shape(0xE73E));
}

// ---------------------------------------------------------------------------
// the shapes
// ---------------------------------------------------------------------------

TEST(icon_shapes, every_icon_in_use_has_one_shape_that_reads_and_stays_on_its_grid)
{
    std::set<wchar_t> seen;
    for (size_t i = 0; i < kIconShapeCount; i++)
        EXPECT_TRUE(seen.insert(kIconShapes[i].code).second)
            << "U+" << std::hex << (int)kIconShapes[i].code << " twice";
    for (wchar_t code : icons_in_use()) {
        const IconShape* s = icon_shape(code);
        ASSERT_NE(s, nullptr) << "no shape for U+" << std::hex << (int)code;
        std::vector<IconFigure> figures;
        ASSERT_TRUE(parse_icon_path(s->path, figures)) << s->what;
        for (const IconFigure& f : figures) {
            std::vector<IconPoint> points = {f.start};
            for (const IconSegment& g : f.segments) points.push_back(g.to);
            for (IconPoint p : points) {
                // a line's half width past the edge would be cut from the glyph's box
                EXPECT_GE(p.x, kIconStroke / 2) << s->what;
                EXPECT_LE(p.x, kIconGrid - kIconStroke / 2) << s->what;
                EXPECT_GE(p.y, kIconStroke / 2) << s->what;
                EXPECT_LE(p.y, kIconGrid - kIconStroke / 2) << s->what;
            }
        }
    }
}

TEST(icon_paths, lines_curves_and_closed_figures_read_as_written)
{
    std::vector<IconFigure> f;
    ASSERT_TRUE(parse_icon_path("M 1 2 L 3 4 Q 5 4 5 6 Z M 7 8 L 9 9.5", f));
    ASSERT_EQ(f.size(), 2u);
    EXPECT_FLOAT_EQ(f[0].start.x, 1);
    EXPECT_FLOAT_EQ(f[0].start.y, 2);
    ASSERT_EQ(f[0].segments.size(), 2u);
    EXPECT_FALSE(f[0].segments[0].curve);
    EXPECT_TRUE(f[0].segments[1].curve);
    EXPECT_FLOAT_EQ(f[0].segments[1].to.y, 6);
    // the quadratic's cubic arms reach two thirds of the way to its pull point
    EXPECT_FLOAT_EQ(f[0].segments[1].c1.x, 3 + 2 * (5 - 3) / 3.0f);
    EXPECT_FLOAT_EQ(f[0].segments[1].c2.y, 6 + 2 * (4 - 6) / 3.0f);
    EXPECT_TRUE(f[0].closed);
    EXPECT_FALSE(f[1].closed);
    EXPECT_FLOAT_EQ(f[1].segments[0].to.y, 9.5f);
}

TEST(icon_paths, an_arc_carries_on_the_figure_that_ends_at_its_start_and_begins_one_elsewhere)
{
    std::vector<IconFigure> f;
    // a half turn clockwise from the left of (16, 16) over its top; then one that starts elsewhere
    ASSERT_TRUE(parse_icon_path("M 6 20 L 6 16 A 16 16 10 180 360 A 16 16 10 45 135", f));
    ASSERT_EQ(f.size(), 2u);
    ASSERT_EQ(f[0].segments.size(), 3u) << "the line, then the half turn as two quarter turns";
    EXPECT_NEAR(f[0].segments[1].to.x, 16, 1e-4);
    EXPECT_NEAR(f[0].segments[1].to.y, 6, 1e-4) << "clockwise from the left passes over the top";
    EXPECT_NEAR(f[0].segments[2].to.x, 26, 1e-4);
    EXPECT_NEAR(f[0].segments[2].to.y, 16, 1e-4);
    EXPECT_NEAR(f[1].start.x, 16 + 10 * 0.70710678f, 1e-4);
    EXPECT_NEAR(f[1].start.y, 16 + 10 * 0.70710678f, 1e-4);
}

TEST(icon_paths, circles_dots_and_rounded_rectangles_are_figures_of_their_own_that_end_where_they_start)
{
    std::vector<IconFigure> f;
    ASSERT_TRUE(parse_icon_path("M 1 1 L 2 2 O 16 16 5 D 8 8 1.5 R 4 6 28 26 2 R 1 1 3 3 0", f));
    ASSERT_EQ(f.size(), 5u);
    EXPECT_EQ(f[0].segments.size(), 1u) << "a circle ends the open figure before it";
    EXPECT_FALSE(f[1].filled);
    EXPECT_EQ(f[1].segments.size(), 4u) << "a whole turn is four quarter turns";
    EXPECT_TRUE(f[2].filled) << "a dot is filled";
    EXPECT_EQ(f[3].segments.size(), 8u) << "four sides and four rounded corners";
    EXPECT_FLOAT_EQ(f[3].start.x, 6);
    EXPECT_FLOAT_EQ(f[3].start.y, 6);
    EXPECT_EQ(f[4].segments.size(), 4u) << "square corners: four sides";
    for (size_t i = 1; i < f.size(); i++) {
        // exactly, so no closing join of no length is left to draw
        EXPECT_EQ(f[i].segments.back().to.x, f[i].start.x) << "figure " << i;
        EXPECT_EQ(f[i].segments.back().to.y, f[i].start.y) << "figure " << i;
        EXPECT_FALSE(f[i].closed) << "figure " << i;
    }
}

TEST(icon_paths, text_that_does_not_read_gives_no_figures)
{
    const char* bad[] = {
        "",                 // nothing to draw
        "L 1 1",            // a line before any move
        "M 1 1 L 2",        // a number missing
        "M 1 1 L 2 x",      // not a number
        "M 1 1 X 2 2",      // an unknown command
        "M 1 1 L 2 2 Z Z",  // closing twice
        "M 1 1 Z L 2 2",    // a line after the close
        "O 16 16 0",        // a circle without a radius
        "A 16 16 -3 0 90",  // an arc with a negative radius
        "R 4 6 28 26 11",   // corners larger than the rectangle's height
        "R 28 6 4 26 2",    // edges the wrong way round
        "M 1e40 1 L 2 2",   // out of range
    };
    for (const char* text : bad) {
        std::vector<IconFigure> f = {IconFigure{}};
        EXPECT_FALSE(parse_icon_path(text, f)) << '"' << text << '"';
        EXPECT_TRUE(f.empty()) << '"' << text << '"';
    }
    std::vector<IconFigure> f;
    EXPECT_FALSE(parse_icon_path(nullptr, f));
}

// ---------------------------------------------------------------------------
// placement
// ---------------------------------------------------------------------------

TEST(icon_placement, a_shape_sits_in_its_box_where_the_format_would_put_the_glyph)
{
    const struct {
        float size;
        DWRITE_TEXT_ALIGNMENT align;
        DWRITE_PARAGRAPH_ALIGNMENT paragraph;
        D2D1_RECT_F box, expected;
        const char* what;
        // clang-format off
    } cases[] = {
        // size  text alignment                  paragraph alignment                box                 em square            case
        {46, DWRITE_TEXT_ALIGNMENT_CENTER,   DWRITE_PARAGRAPH_ALIGNMENT_NEAR,   {270, 170, 390, 234}, {307, 170, 353, 216}, "a category icon at rest"},
        {30, DWRITE_TEXT_ALIGNMENT_CENTER,   DWRITE_PARAGRAPH_ALIGNMENT_CENTER, {296, 300, 360, 352}, {313, 311, 343, 341}, "the selected item's icon"},
        {30, DWRITE_TEXT_ALIGNMENT_CENTER,   DWRITE_PARAGRAPH_ALIGNMENT_CENTER, {774, 292, 818, 336}, {781, 299, 811, 329}, "the picker's check mark"},
        {20, DWRITE_TEXT_ALIGNMENT_LEADING,  DWRITE_PARAGRAPH_ALIGNMENT_FAR,    {0, 0, 100, 50},      {0, 30, 20, 50},      "leading and far"},
        {20, DWRITE_TEXT_ALIGNMENT_TRAILING, DWRITE_PARAGRAPH_ALIGNMENT_NEAR,   {0, 0, 100, 50},      {80, 0, 100, 20},     "trailing and near"},
        {60, DWRITE_TEXT_ALIGNMENT_CENTER,   DWRITE_PARAGRAPH_ALIGNMENT_CENTER, {0, 0, 40, 40},       {-10, -10, 50, 50},   "larger than its box: centred, spilling over"},
    };
    // clang-format on
    for (const auto& c : cases) {
        D2D1_RECT_F got = icon_em_box(c.size, c.align, c.paragraph, c.box);
        EXPECT_FLOAT_EQ(got.left, c.expected.left) << c.what;
        EXPECT_FLOAT_EQ(got.top, c.expected.top) << c.what;
        EXPECT_FLOAT_EQ(got.right, c.expected.right) << c.what;
        EXPECT_FLOAT_EQ(got.bottom, c.expected.bottom) << c.what;
    }
}
