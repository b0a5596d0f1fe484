// Laid-out texts kept from frame to frame: the same text in the same box and format is laid
// out once, a change of text, box, format or alignment is laid out anew, and the cache
// stays within its bound and empties on release.
#include "render/render.h"
#include "support.h"
#include <gtest/gtest.h>
#include <string>

class kept_layouts : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { create_factories(); }
    void SetUp() override
    {
        reset_launcher_state();
        ASSERT_NE(g_dw, nullptr);
        release_text_layouts();
    }
    void TearDown() override
    {
        f_small->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
        release_text_layouts();
    }
};

TEST_F(kept_layouts, the_same_text_box_and_format_are_laid_out_once)
{
    IDWriteTextLayout* first = kept_layout(L"Duskmarrow", f_small, 500, 24);
    ASSERT_NE(first, nullptr);
    for (int frame = 0; frame < 50; frame++) EXPECT_EQ(kept_layout(L"Duskmarrow", f_small, 500, 24), first);
    EXPECT_EQ(kept_layout_count(), 1u);
    EXPECT_FLOAT_EQ(first->GetMaxWidth(), 500);
    EXPECT_FLOAT_EQ(first->GetMaxHeight(), 24);
}

TEST_F(kept_layouts, a_changed_text_box_format_or_alignment_is_laid_out_anew)
{
    IDWriteTextLayout* base = kept_layout(L"Screen", f_item, 700, 52);
    ASSERT_NE(base, nullptr);
    const struct {
        const wchar_t* text;
        IDWriteTextFormat* format;
        float w, h;
        const char* what;
        // clang-format off
    } changes[] = {
        {L"Screens", f_item,     700, 52, "another text"},
        {L"Screen",  f_item_sel, 700, 52, "another format"},
        {L"Screen",  f_item,     690, 52, "a narrower box"},
        {L"Screen",  f_item,     700, 40, "a lower box"},
    };
    // clang-format on
    for (const auto& c : changes) {
        IDWriteTextLayout* other = kept_layout(c.text, c.format, c.w, c.h);
        ASSERT_NE(other, nullptr) << c.what;
        EXPECT_NE(other, base) << c.what;
    }
    EXPECT_EQ(kept_layout(L"Screen", f_item, 700, 52), base) << "the first is still kept";
    // the clock switches f_small to trailing alignment and back within one frame
    IDWriteTextLayout* leading = kept_layout(L"31/12  10:34", f_small, 300, 24);
    f_small->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_TRAILING);
    IDWriteTextLayout* trailing = kept_layout(L"31/12  10:34", f_small, 300, 24);
    ASSERT_NE(trailing, nullptr);
    EXPECT_NE(trailing, leading);
    EXPECT_EQ(trailing->GetTextAlignment(), DWRITE_TEXT_ALIGNMENT_TRAILING);
    EXPECT_EQ(kept_layout_count(), 7u);
}

TEST_F(kept_layouts, the_cache_keeps_at_most_its_bound_and_drops_the_least_recently_used)
{
    IDWriteTextLayout* header = kept_layout(L"Duskmarrow", f_small, 500, 24);
    for (int i = 0; i < 3 * (int)kMaxKeptLayouts; i++) {
        // a text that changes every frame (a progress figure), beside one that does not
        ASSERT_NE(kept_layout(L"downloaded " + std::to_wstring(i) + L" MB", f_body, 600, 30), nullptr);
        EXPECT_EQ(kept_layout(L"Duskmarrow", f_small, 500, 24), header) << "frame " << i;
        EXPECT_LE(kept_layout_count(), kMaxKeptLayouts);
    }
    EXPECT_EQ(kept_layout_count(), kMaxKeptLayouts);
    release_text_layouts();
    EXPECT_EQ(kept_layout_count(), 0u);
}

TEST_F(kept_layouts, nothing_to_lay_out_gives_no_layout)
{
    EXPECT_EQ(kept_layout(L"", f_small, 500, 24), nullptr);
    EXPECT_EQ(kept_layout(L"text", nullptr, 500, 24), nullptr);
    // a box turned inside out lays out in no room rather than failing
    EXPECT_NE(kept_layout(L"text", f_small, -5, -5), nullptr);
    EXPECT_EQ(kept_layout_count(), 1u);
}
