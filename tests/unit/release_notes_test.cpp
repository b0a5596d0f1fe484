// What a release changes, in the update offer: the release's Markdown reduced to plain text,
// bounded, with what does not close left as written; and the offer that shows it under its
// question, scrolled by the keys, the wheel and the controller while Yes and No stay put.
// ctest: desktop
#include "support.h"
#include "menu/mouse.h"
#include "menu/navigation.h"
#include "render/render.h"
#include "shell/gamepad.h"
#include "shell/shell.h"
#include "update/notes.h"
#include "update/update.h"
#include <gtest/gtest.h>

// ---------------------------------------------------------------------------
// the reduction, as plain data
// ---------------------------------------------------------------------------

struct Reduction {
    const wchar_t* markdown;
    // Lines are parted by a single \n here, whether the Markdown had \r\n, \n or a lone \r.
    const wchar_t* shown;
};

static void expect_reductions(const std::vector<Reduction>& cases)
{
    // The Markdown is printed on a mismatch, since all cases of a table fail at this same line.
    for (const Reduction& c : cases) EXPECT_EQ(plain_notes(c.markdown), c.shown) << narrow(c.markdown);
}

TEST(release_notes, markdown_reduces_to_its_words)
{
    // Code comes before the other markers: in `a *b* [c](d)` the ticks go, and the stars and the
    // link inside stay. A tick run closes only on a run of the same length, so ``x ` y`` keeps its
    // single tick. Rules and Setext underlines each leave a blank line, and neighbouring blank
    // lines fold, so three rules in a row give one.
    expect_reductions({
        {L"## What's new in v0.0.8\r\n\r\n- Faster \"textures\"\r\n- Saves kept\r\n",
         L"What's new in v0.0.8\n\n\u2022 Faster \"textures\"\n\u2022 Saves kept"},
        {L"# Title #\n### C#", L"Title\nC#"},  // closing hashes, a hash that is a word's
        {L"* one\n  * two\n    + three",
         L"\u2022 one\n  \u2022 two\n    \u2022 three"},  // nested bullets keep their depth
        {L"1. first\n2) second", L"1. first\n2) second"},
        {L"> quoted\n> > twice", L"quoted\ntwice"},
        {L"**bold**, __bold__, *em*, _em_, ~~gone~~", L"bold, bold, em, em, gone"},
        {L"`a *b* [c](d)` and ``x ` y`` and `z ``", L"a *b* [c](d) and x ` y and `z ``"},  // code as written
        {L"see [the notes](https://x.y/z) and ![a picture](p.png)", L"see the notes and a picture"},
        {L"[ref][1] and <https://a.b/c>\n[1]: https://x", L"ref and https://a.b/c"},
        {L"before\n---\n***\n_ _ _\nafter", L"before\n\nafter"},  // rules
        {L"Setext\n======\nOther\n------", L"Setext\n\nOther"},
        {L"```cpp\nint *a = b*c; // [x](y)\n```\nafter", L"int *a = b*c; // [x](y)\nafter"},
        {L"a<!-- hidden\nover lines -->b", L"ab"},
        {L"\\*not em\\* \\[not a link\\]", L"*not em* [not a link]"},
        {L"a &amp; b &lt;c&gt; &quot;d&quot;", L"a & b <c> \"d\""},
    });
}

TEST(release_notes, markers_that_never_close_stay_as_written)
{
    // A marker is dropped only together with its partner. In [[[[x](y) the one closer pairs with
    // the innermost opener, which leaves three. The fence is the exception: its opening line goes
    // even when no closing one follows, and the rest counts as code to the end, so the hyphen
    // there does not become a bullet.
    expect_reductions({
        {L"snake_case_name and 2 * 3 * 4", L"snake_case_name and 2 * 3 * 4"},
        {L"**unclosed and *half", L"**unclosed and *half"},
        {L"[no target] and [cut](off", L"[no target] and [cut](off"},
        {L"`tick and ``two", L"`tick and ``two"},
        {L"\\`not code`", L"`not code`"},  // an escaped backtick, then one with no partner
        {L"<!-- never closed\nstill here", L"<!-- never closed\nstill here"},
        {L"<not a link> and < https://spaced >", L"<not a link> and < https://spaced >"},
        {L"```\nfence never closed\n- not a bullet", L"fence never closed\n- not a bullet"},
        {L"#hashtag and &unknown;", L"#hashtag and &unknown;"},
        {L"[[[[x](y)", L"[[[x"},  // one closer, one link: the other openers are text
    });
}

TEST(release_notes, what_is_no_text_goes_and_blank_lines_fold_to_one)
{
    // Only the control character itself is dropped: of an escape sequence the printable rest,
    // [31m, stays. A tab becomes a space, so words do not run together. The first literal is in
    // pieces because a hex escape takes every hex digit after it, and \x85c would be one
    // character.
    expect_reductions({
        {L"a\x01\x1b[31mb\x7f"
         L"\x85"
         L"c",
         L"a[31mbc"},
        {L"left \u202Eright\u202C \u2066iso\u2069 \u200Fmark\uFEFF", L"left right iso mark"},
        {L"\n\n\n  \nfirst\n\n\n\n\nsecond\n \n\n", L"first\n\nsecond"},
        {L"tab\there\rlone\r\nends", L"tab here\nlone\nends"},
        {L"", L""},
        {L"<!---->\n---\n", L""},
    });
}

TEST(release_notes, a_long_text_is_cut_at_a_word_and_only_its_start_is_read)
{
    std::wstring words;
    while (words.size() < 5000) words += L"release ";
    std::wstring shown = plain_notes(words);
    // Fatal, as are the other size checks marked ASSERT: the lines below index from the end of the
    // text.
    ASSERT_LE(shown.size(), kNotesShown);
    // A word and its space are 8 characters, so going back to the last space costs less than the
    // 10 allowed here.
    EXPECT_GT(shown.size(), kNotesShown - 10);
    EXPECT_EQ(shown.back(), L'\u2026');
    EXPECT_EQ(shown.substr(shown.size() - 8), L"release\u2026") << "cut between words";

    std::wstring emoji;
    while (emoji.size() < 4100) emoji += L"\U0001F600";  // no space to cut at, two units each
    shown = plain_notes(emoji);
    // With fewer than two units, size() - 2 would wrap round to a huge index.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_LE(shown.size(), kNotesShown);
    // The unit before the ellipsis may be the second half of a pair, but a first half (D800 to
    // DBFF) there would mean that its partner was cut off.
    EXPECT_FALSE(shown[shown.size() - 2] >= 0xD800 && shown[shown.size() - 2] <= 0xDBFF) << "no half a character";

    // what lies past the first kNotesRead characters is never looked at
    std::wstring past = std::wstring(kNotesRead, L' ') + L"unseen";
    // The spaces fill the whole part that is read and are then trimmed away, so nothing is left to
    // show.
    EXPECT_EQ(plain_notes(past), L"");
    EXPECT_EQ(plain_notes(L"seen"), L"seen");
}

// ---------------------------------------------------------------------------
// where the notes go in the offer, as plain arithmetic
// ---------------------------------------------------------------------------

TEST(release_notes, the_notes_box_holds_whole_lines_and_scrolls_to_its_last)
{
    // The last line is the total less those in view: 1000 / 20 is 50 lines, 11 are in view, so
    // scrolling ends at 39. A height of 999 gives 49.95 and must round up to 50, or the final line
    // could not be reached. A question 420 high leaves less than one line of the 430 a dialog's
    // text can have, so none is in view.
    const struct {
        float question_h, notes_h, line_h;
        int32_t in_view, last;
    } cases[] = {
        {69, 20, 20, 1, 0},                             // one line: no scrolling
        {69, 220, 20, 11, 0},                           // exactly a box
        {69, 1000, 20, 11, 39}, {69, 999, 20, 11, 39},  // laid out a hair short
        {420, 1000, 20, 0, 50},  // a question that takes the whole panel leaves the notes nothing
    };
    for (const auto& c : cases) {
        NotesPanel p = notes_panel(c.question_h, c.notes_h, c.line_h);
        EXPECT_EQ(p.lines_in_view, c.in_view) << c.notes_h;
        EXPECT_EQ(p.last_line, c.last) << c.notes_h;
        // The box is an exact number of lines high, so no line is cut through at its lower edge.
        EXPECT_FLOAT_EQ(p.notes.y1 - p.notes.y0, c.in_view * c.line_h);
        EXPECT_LE(p.notes.y1, p.dialog.text_bottom);
        EXPECT_GE(p.dialog.top, kPanelsTop);
        EXPECT_LE(p.dialog.bottom, kPanelsBottom);
    }
    // The sum is held between 0 and the last line: 9 + 3 stops at 10, and 5 - 9 stops at 0. When
    // the last line is 0, no step moves the notes.
    const struct {
        int32_t line;
        int lines;
        int32_t last, expect;
    } steps[] = {{0, -1, 10, 0}, {0, 3, 10, 3}, {9, 3, 10, 10}, {10, 1, 10, 10}, {5, -9, 10, 0}, {0, 1, 0, 0}};
    for (const auto& s : steps) EXPECT_EQ(notes_line_after(s.line, s.lines, s.last), s.expect) << s.line << s.lines;
}

// ---------------------------------------------------------------------------
// the offer in a real window
// ---------------------------------------------------------------------------

class update_offer : public ::testing::Test {
  protected:
    // Each test gets its own fixture object, and with it a fresh folder.
    TempDir dir;
    // Runs once before the first test of the suite, while the window is opened and closed for each
    // test.
    static void SetUpTestSuite() { prepare_window_and_drawing(); }
    void SetUp() override
    {
        start_menu_in(dir.path());
        // An installed version lower than the v0.0.8 that offer() puts forward.
        write_file(dir / L"version.txt", "0.0.7\n");
        open_launcher_window();
    }
    void TearDown() override { close_launcher_window(); }
    // A finished check that found v0.0.8 with these notes, taken by the main loop and drawn.
    static void offer(const std::wstring& notes)
    {
        {
            // The inner block lets go of the mutex before poll_update runs on this same thread, as
            // a std::mutex must not be locked twice by one thread.
            std::lock_guard<std::mutex> lock(g_upd.mutex);
            g_upd.finished = true;
            g_upd.ok = true;
            g_upd.status = L"Checking for updates";
            g_upd.latest = L"v0.0.8";
            g_upd.url = L"https://localhost/dl/DuskCellforge-v0.0.8-windows-x64.zip";
            g_upd.notes = notes;
        }
        poll_update();
        draw_frame();
    }
    static TargetBox box_of(Target what)
    {
        for (const TargetBox& b : g_targets.boxes)
            if (b.what == what) return b;
        // A missing box is recorded as a failure and the test goes on with an empty one: the fatal
        // ASSERT macros cannot be used in a function that returns a value.
        ADD_FAILURE() << "no box for " << (int)what;
        return {};
    }
};

static std::wstring long_notes()
{
    std::wstring md = L"## What's new\r\n";
    // With the heading this makes 61 lines. The bold word shows whether the offer holds the
    // reduced text or the raw Markdown.
    for (int i = 1; i <= 60; i++) md += L"- Change number " + std::to_wstring(i) + L" of **this** release\r\n";
    return md;
}

TEST_F(update_offer, the_notes_show_as_plain_text_and_scroll_by_keys_wheel_and_controller_while_the_buttons_stay)
{
    offer(long_notes());
    ASSERT_EQ(g_mode, Mode::Confirm);
    EXPECT_EQ(g_msg_title, L"Update to v0.0.8?");
    // Searching backwards from position 0 can only match at the very start, so this checks how the
    // notes begin.
    EXPECT_EQ(g_confirm_notes.rfind(L"What's new\n\u2022 Change number 1 of this release\n", 0), 0u);
    ASSERT_GT(g_notes_last_line, 40) << "sixty lines do not fit the box";
    TargetBox yes = box_of(Target::Yes), no = box_of(Target::No);

    on_key(Key::Down);
    on_key(Key::Down);
    EXPECT_EQ(g_notes_line, 2);
    on_key(Key::Up);
    EXPECT_EQ(g_notes_line, 1);
    // The wheel's turn is a signed number in the high word, 120 to a notch and negative towards
    // the user. The casts keep its sign bits within that word, and the line goes from 1 to 4.
    SendMessageW(g_hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)-120), 0);
    EXPECT_EQ(g_notes_line, 1 + kWheelNotesLines) << "a notch is three lines";
    act_on_pad(kPadDown);
    EXPECT_EQ(g_notes_line, 2 + kWheelNotesLines);
    act_on_pad(kPadUp);
    EXPECT_EQ(g_notes_line, 1 + kWheelNotesLines);
    // Far more presses than there are lines, so most of them land on the limit.
    for (int i = 0; i < 200; i++) on_key(Key::Down);
    EXPECT_EQ(g_notes_line, g_notes_last_line) << "never past the last line";
    // The line is held at the limit on each press. If the extra presses were counted, this notch
    // would only work some of them off and the notes would not move.
    SendMessageW(g_hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)120), 0);
    EXPECT_EQ(g_notes_line, g_notes_last_line - kWheelNotesLines) << "and back up from there at once";
    for (int i = 0; i < 200; i++) act_on_pad(kPadUp);
    EXPECT_EQ(g_notes_line, 0) << "never before the first";

    draw_frame();
    EXPECT_EQ(g_mode, Mode::Confirm) << "scrolling answers nothing";
    TargetBox yes_after = box_of(Target::Yes), no_after = box_of(Target::No);
    EXPECT_FLOAT_EQ(yes_after.y0, yes.y0);
    EXPECT_FLOAT_EQ(no_after.x0, no.x0);
    NotesPanel p = offer_notes_panel();
    EXPECT_GT(p.notes.y0, p.dialog.text_top) << "under the question";
    EXPECT_LE(p.notes.y1, yes.y0) << "above the buttons";
    on_key(Key::Back);
    EXPECT_EQ(g_mode, Mode::Menu) << "No still answers";
}

TEST_F(update_offer, without_notes_the_offer_is_as_before_and_up_and_down_do_nothing)
{
    // Either there are no notes at all, or there is Markdown that reduces to nothing. Both must
    // count as none, so what matters is the text after the reduction.
    for (const wchar_t* notes : {L"", L"<!-- nothing to show -->\r\n---\r\n"}) {
        offer(notes);
        ASSERT_EQ(g_mode, Mode::Confirm);
        EXPECT_TRUE(g_confirm_notes.empty());
        TargetBox yes = box_of(Target::Yes);
        const Rect text = kDialogTextPlace.box;
        // The expected panel is worked out from the question's height alone, at the width of the
        // dialog's text box. Any room kept for notes would move the buttons away from it.
        DialogPanel plain = dialog_panel(text_height(g_msg_text, f_body, text.x1 - text.x0));
        EXPECT_FLOAT_EQ(yes.y0, button_box(plain.bottom, 0).y0) << "the panel of a plain question";
        on_key(Key::Down);
        SendMessageW(g_hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)-120), 0);
        EXPECT_EQ(g_notes_line, 0);
        EXPECT_EQ(g_mode, Mode::Confirm);
        // Closes this offer, so that the next round starts from the menu.
        on_key(Key::Back);
    }
    // a later question of another kind shows no notes of the offer before it
    offer(long_notes());
    // The new question comes while the offer is still open, with no answer in between, so the
    // notes have to go when a question opens and not only when one is answered.
    confirm(L"Stop installing?", L"The installation stops now.", nullptr);
    EXPECT_FALSE(notes_shown());
}
