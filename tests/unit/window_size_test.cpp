// The first window's size and place and the least size of a drag, as plain arithmetic over
// a DPI, a monitor's work area and the frame.
#include "shell/window_size.h"
#include <gtest/gtest.h>
#include <tuple>

// Checks the window size functions against tables of worked examples, with no window or monitor
// needed. Boxes and sizes become tuples or pairs, so one comparison covers all sides. The first
// window's cases also test the shape and the work area apart from the exact numbers.
static auto as_tuple(const PixelBox& b) { return std::make_tuple(b.left, b.top, b.right, b.bottom); }

TEST(window_size, the_first_window_is_the_layouts_size_where_it_fits_and_the_largest_16_9_that_does_elsewhere)
{
    // The third case traced: the height left is 1032 - 58 = 974, and 974 x 16 / 9 gives 1731 after
    // cutting the fraction. With the frame the box is 1755 wide, and half of the remaining 165
    // puts its left side at 82.
    struct Case {
        unsigned dpi;
        PixelBox work;
        PixelSize frame;
        PixelBox expect;  // client = expect less the frame
        const char* what;
    };
    // clang-format off
    const Case cases[] = {
        {96,  {0, 0, 1920, 1040},     {16, 39}, {312, 140, 1608, 899},   "100 %: 1280 x 720 centred"},
        {144, {0, 0, 2560, 1400},     {24, 58}, {308, 131, 2252, 1269},  "150 % with room: 1920 x 1080"},
        {144, {0, 0, 1920, 1032},     {24, 58}, {82, 0, 1837, 1032},     "150 % on a 1920 x 1080 laptop: 1731 x 974"},
        {192, {0, 0, 1920, 1032},     {32, 78}, {96, 0, 1824, 1032},     "200 %, the same laptop: 1696 x 954"},
        {96,  {1920, 40, 3200, 1024}, {16, 39}, {1920, 157, 3200, 907},  "a monitor to the right, taskbar on top: 1264 x 711"},
        {120, {-1280, 0, 0, 984},     {20, 48}, {-1279, 114, -1, 870},   "a monitor to the left: 1258 x 708"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PixelBox got = first_window_box(c.dpi, c.work, c.frame);
        EXPECT_EQ(as_tuple(got), as_tuple(c.expect));
        int w = got.width() - c.frame.w, h = got.height() - c.frame.h;
        // Whole pixels seldom give 16:9 exactly: 1258 x 708 comes to 0.9995, well within the
        // tolerance.
        EXPECT_NEAR(w * 9.0 / (h * 16.0), 1.0, 0.002) << "16:9, to the pixel: " << w << " x " << h;
        // Touching an edge is allowed, as a window limited by its height fills the work area from
        // top to bottom.
        EXPECT_TRUE(got.left >= c.work.left && got.top >= c.work.top && got.right <= c.work.right &&
                    got.bottom <= c.work.bottom)
            << "inside the work area";
    }
}

TEST(window_size, a_drag_stops_at_960_by_540_logical_or_less_where_the_work_area_is_smaller)
{
    // At 144 dpi the least size is 960 x 1.5 = 1440 by 810. At 192 dpi the height left is 1040 -
    // 78 = 962, which allows a width of 1710.
    const struct {
        unsigned dpi;
        PixelBox work;
        PixelSize frame, least;
    } cases[] = {
        {96, {0, 0, 1920, 1040}, {16, 39}, {960, 540}},
        {144, {0, 0, 1920, 1040}, {24, 58}, {1440, 810}},
        {168, {0, 0, 1920, 1040}, {28, 68}, {1680, 945}},
        {192, {0, 0, 1920, 1040}, {32, 78}, {1710, 962}},  // 1920 x 1080 would not fit
        {96, {0, 0, 800, 600}, {16, 39}, {784, 441}},      // a small screen: as wide as it goes
    };
    for (const auto& c : cases) {
        PixelSize got = least_client(c.dpi, c.work, c.frame);
        EXPECT_EQ(std::make_pair(got.w, got.h), std::make_pair(c.least.w, c.least.h)) << c.dpi << " dpi";
    }
}

TEST(window_size, logical_sizes_round_as_muldiv_does_and_a_shape_never_shrinks_to_nothing)
{
    EXPECT_EQ(std::make_pair(at_dpi({1280, 720}, 120).w, at_dpi({1280, 720}, 120).h), std::make_pair(1600, 900));
    EXPECT_EQ(at_dpi({1, 3}, 144).w, 2) << "1.5 rounds up";
    // Rounding halves to the even number would give 4 here.
    EXPECT_EQ(at_dpi({1, 3}, 144).h, 5) << "4.5 rounds up";
    // No room, or less than none, still gives one pixel each way.
    PixelSize tiny = fit_shape({1280, 720}, {0, -5});
    EXPECT_EQ(std::make_pair(tiny.w, tiny.h), std::make_pair(1, 1));
    PixelSize exact = fit_shape({1280, 720}, {1280, 720});
    EXPECT_EQ(std::make_pair(exact.w, exact.h), std::make_pair(1280, 720)) << "an exact fit is kept";
}
