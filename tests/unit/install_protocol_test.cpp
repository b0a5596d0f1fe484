// The installer's output as the launcher reads it: the line protocol over the progress
// record, the splitting of reads into lines, the figures of the progress panel, the
// result texts and whether the game counts as installed.
#include "install/install.h"
#include "shell/shell.h"
#include "support.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// a record in the middle of a run: step 2 of 5 with progress, one log line
void mid_run(InstallRecord& r)
{
    reset_record(r, 100);
    r.step = 2;
    r.steps = 5;
    r.step_name = L"Old step";
    r.done = 5;
    r.total = 10;
    r.error = L"earlier";
    r.log = {L"before"};
}

// One installer line and the whole record expected after it. Each row starts from mid_run, so a
// line that must change nothing repeats that record's values. The tick tells the two apart: 100 is
// what mid_run left, 900 means an accepted @step restarted the clock.
struct ProtocolCase {
    const wchar_t* line;
    int32_t step, steps;
    const wchar_t* name;
    double done, total;
    uint32_t started;
    const wchar_t* error;
    std::vector<std::wstring> log;
};

// The table expects 7 of these 70 characters at the head of the step name: the id field takes at
// most 63, and what is left over is read as the name.
const std::wstring kLongId(70, L'i');

}  // namespace

// The rows tell three outcomes apart. A well-formed directive changes its own fields; @step also
// sets done and total back to 0. A directive with missing or unreadable values, such as "@step x 7
// a b" or "@progress 1,5 2", and an unknown one such as "@warning" leave no trace. A non-empty
// line that doesn't begin with @, and a @progress whose numbers start with a minus, are
// hexadecimal or aren't finite, goes to the log as text.
TEST(protocol, each_line_form_changes_the_record_as_the_installer_means_it)
{
    // Both strings are named locals because the table keeps only their c_str() pointers; a
    // temporary would be gone before the loop reads it.
    const std::wstring long_id_line = L"@step 1 2 " + kLongId + L" Named";
    const std::wstring long_id_name = std::wstring(7, L'i') + L" Named";
    // clang-format off
    const ProtocolCase cases[] = {
        // line                                          step steps name        done total started error  log
        {L"@step 3 7 extract Extracting the package",    3, 7, L"Extracting the package", 0, 0, 900, L"earlier", {L"before"}},
        {L"@step   4\t8  x   Spaced  name ",             4, 8, L"Spaced  name ", 0, 0, 900, L"earlier", {L"before"}},
        {L"@step x 7 a b",                               2, 5, L"Old step", 5, 10, 100, L"earlier", {L"before"}},
        {L"@step",                                       2, 5, L"Old step", 5, 10, 100, L"earlier", {L"before"}},
        {L"@step 3 7",                                   2, 5, L"Old step", 5, 10, 100, L"earlier", {L"before"}},
        {long_id_line.c_str(),                           1, 2, long_id_name.c_str(), 0, 0, 900, L"earlier", {L"before"}},
        {L"@progress 1048576 8388608",                   2, 5, L"Old step", 1048576, 8388608, 100, L"earlier", {L"before"}},
        {L"@progress  2.5\t 10",                         2, 5, L"Old step", 2.5, 10, 100, L"earlier", {L"before"}},
        {L"@progress 7",                                 2, 5, L"Old step", 5, 10, 100, L"earlier", {L"before"}},
        {L"@progress 1,5 2",                             2, 5, L"Old step", 5, 10, 100, L"earlier", {L"before"}},
        {L"@progress",                                   2, 5, L"Old step", 5, 10, 100, L"earlier", {L"before"}},
        {L"@progress 1 10000000000",                     2, 5, L"Old step", 1, 1e10, 100, L"earlier", {L"before"}},
        {L"@progress 1e80 2.5E+81",                      2, 5, L"Old step", 1e80, 2.5e81, 100, L"earlier", {L"before"}},
        // numbers that count no units are no progress line: the line is log text
        {L"@progress nan 100",                           2, 5, L"Old step", 5, 10, 100, L"earlier", {L"before", L"@progress nan 100"}},
        {L"@progress 1 1e999",                           2, 5, L"Old step", 5, 10, 100, L"earlier", {L"before", L"@progress 1 1e999"}},
        {L"@progress inf 100",                           2, 5, L"Old step", 5, 10, 100, L"earlier", {L"before", L"@progress inf 100"}},
        {L"@progress 1 -INFINITY",                       2, 5, L"Old step", 5, 10, 100, L"earlier", {L"before", L"@progress 1 -INFINITY"}},
        {L"@progress 0x10 0x20",                         2, 5, L"Old step", 5, 10, 100, L"earlier", {L"before", L"@progress 0x10 0x20"}},
        {L"@progress 1 0x1p4",                           2, 5, L"Old step", 5, 10, 100, L"earlier", {L"before", L"@progress 1 0x1p4"}},
        {L"@progress -5 100",                            2, 5, L"Old step", 5, 10, 100, L"earlier", {L"before", L"@progress -5 100"}},
        {L"@progress 5 -0",                              2, 5, L"Old step", 5, 10, 100, L"earlier", {L"before", L"@progress 5 -0"}},
        {L"@error Out of space",                         2, 5, L"Old step", 5, 10, 100, L"Out of space", {L"before"}},
        {L"@error ",                                     2, 5, L"Old step", 5, 10, 100, L"", {L"before"}},
        {L"@error",                                      2, 5, L"Old step", 5, 10, 100, L"earlier", {L"before"}},
        {L"@warning disk nearly full",                   2, 5, L"Old step", 5, 10, 100, L"earlier", {L"before"}},
        {L"",                                            2, 5, L"Old step", 5, 10, 100, L"earlier", {L"before"}},
        {L"Unpacking USRDIR/EBOOT.BIN",                  2, 5, L"Old step", 5, 10, 100, L"earlier", {L"before", L"Unpacking USRDIR/EBOOT.BIN"}},
        {L" @ not a directive",                          2, 5, L"Old step", 5, 10, 100, L"earlier", {L"before", L" @ not a directive"}},
        {L"step 3 7 a b",                                2, 5, L"Old step", 5, 10, 100, L"earlier", {L"before", L"step 3 7 a b"}},
    };
    // clang-format on
    for (const ProtocolCase& c : cases) {
        SCOPED_TRACE(narrow(c.line));
        InstallRecord r;
        mid_run(r);
        apply_line(r, c.line, 900);
        EXPECT_EQ(r.step, c.step);
        EXPECT_EQ(r.steps, c.steps);
        EXPECT_EQ(r.step_name, c.name);
        EXPECT_EQ(r.done, c.done);
        EXPECT_EQ(r.total, c.total);
        EXPECT_EQ(r.step_started, c.started);
        EXPECT_EQ(r.error, c.error);
        EXPECT_EQ(std::vector<std::wstring>(r.log.begin(), r.log.end()), c.log);
    }
}

TEST(protocol, the_log_keeps_the_last_five_lines_and_a_step_keeps_the_error)
{
    InstallRecord r;
    reset_record(r, 0);
    apply_line(r, L"@error first", 0);
    apply_line(r, L"@error Out of space", 0);
    for (int i = 1; i <= 7; i++) apply_line(r, L"L" + std::to_wstring(i), 0);
    // A new step clears neither the log nor the error, so the reason for a failure survives steps
    // announced after it.
    apply_line(r, L"@step 2 3 b Building", 0);
    EXPECT_EQ(std::vector<std::wstring>(r.log.begin(), r.log.end()),
              (std::vector<std::wstring>{L"L3", L"L4", L"L5", L"L6", L"L7"}));
    EXPECT_EQ(r.error, L"Out of space");
}

TEST(protocol, a_start_resets_everything_a_run_left)
{
    InstallRecord r;
    mid_run(r);
    r.finished = true;
    r.exit_code = 5;
    r.running = false;
    reset_record(r, 4242);
    EXPECT_TRUE(r.running);
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_EQ(r.step, 0);
    EXPECT_EQ(r.steps, 0);
    EXPECT_EQ(r.step_name, L"Starting");
    EXPECT_TRUE(r.error.empty());
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(r.total, 0);
    EXPECT_EQ(r.step_started, 4242u);
}

// --- splitting reads into lines ---

static std::vector<std::string> split_reads(LineSplitter& s, const std::vector<std::string>& reads)
{
    std::vector<std::string> lines;
    // The same splitter takes every read and carries the unended tail from one call to the next.
    // The callback copies its bytes by length, so the collected lines don't depend on the read
    // buffer.
    for (const std::string& r : reads)
        split_lines(s, r.data(), r.size(), [&](const char* t, size_t n) { lines.emplace_back(t, n); });
    return lines;
}

// A line ends at the line feed, and one carriage return directly before it goes too: "a\r\r\n"
// yields "a\r". A read may cut that pair, as in "o\r" followed by "\nthree", so the return can't
// be judged until the next byte is known. The "three" stays pending and reaches no callback.
TEST(line_splitting, line_ends_are_stripped_once_and_an_unended_last_line_is_never_handled)
{
    struct Case {
        std::vector<std::string> reads;
        std::vector<std::string> lines;
    } cases[] = {
        {{"abc\r\n"}, {"abc"}},
        {{"a\r\r\n"}, {"a\r"}},
        {{"\r\n", "\n"}, {"", ""}},
        {{"one\ntw", "o\r", "\nthree"}, {"one", "two"}},
        {{"x", "y", "z"}, {}},
        {{"@step 1 2 a ", "Name\n@progr", "ess 1 2\n"}, {"@step 1 2 a Name", "@progress 1 2"}},
    };
    for (const Case& c : cases) {
        // Pending text lives in the splitter, so each case needs its own: the "three" left by the
        // fourth case would otherwise join the "xyz" of the fifth.
        LineSplitter s;
        EXPECT_EQ(split_reads(s, c.reads), c.lines);
    }
}

TEST(line_splitting, a_character_split_between_two_reads_converts_whole)
{
    LineSplitter s;
    // The cuts fall inside C3 A9 (é) and inside E2 9C 93 (✓). The bytes are joined into a line
    // before they are widened; converting each read alone would give replacement characters.
    std::vector<std::string> lines = split_reads(s, {"caf\xC3", "\xA9 \xE2\x9C", "\x93\n"});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(widen(lines[0]), L"caf\u00e9 \u2713");
}

TEST(line_splitting, an_endless_line_keeps_its_head_within_the_bound_and_drops_the_rest)
{
    LineSplitter s;
    std::vector<std::string> lines;
    std::string read(4096, 'x');
    // Marks the first byte of the endless line. The loop puts the x back after the first read, so
    // an h at the front of the finished line shows that its head was kept.
    read[0] = 'h';
    size_t largest = 0;
    for (int i = 0; i < 1024; i++) {  // 4 MiB without a line feed
        split_lines(s, read.data(), read.size(), [&](const char* t, size_t n) { lines.emplace_back(t, n); });
        // Capacity and not size, because capacity is the memory the buffer really holds. Twice the
        // bound leaves room for growth by doubling.
        largest = std::max(largest, s.pending.capacity());
        read[0] = 'x';
    }
    EXPECT_TRUE(lines.empty());
    EXPECT_LE(largest, 2 * kMaxLineBytes);
    // The line feed ends the long line at last. Its "tail" lies past the bound and is dropped, and
    // "next" shows that the dropping stops with the line that was too long.
    std::string tail = "tail\r\nnext\n";
    split_lines(s, tail.data(), tail.size(), [&](const char* t, size_t n) { lines.emplace_back(t, n); });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), kMaxLineBytes);
    EXPECT_EQ(lines[0][0], 'h');
    EXPECT_EQ(lines[1], "next");
}

TEST(line_splitting, the_bound_never_cuts_a_character_in_half)
{
    LineSplitter s;
    // One byte of room is left before the bound, and the check mark needs three. The line
    // therefore stops a byte short, and the rest of it is dropped.
    std::string read(kMaxLineBytes - 1, 'x');
    read += "\xE2\x9C\x93\xE2\x9C\x93 and more\n";
    std::vector<std::string> lines = split_reads(s, {read});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), kMaxLineBytes - 1);
    EXPECT_EQ(widen(lines[0]).find(L'\uFFFD'), std::wstring::npos);
}

TEST(widen, malformed_utf8_becomes_replacement_characters_and_empty_stays_empty)
{
    EXPECT_EQ(widen(""), L"");
    // The literal is split because a hex escape takes every hex digit that follows: unbroken, \xFF
    // and b would be read as one number.
    EXPECT_EQ(widen("a\xFF"
                    "b"),
              L"a\uFFFDb");
    EXPECT_EQ(widen(std::string("a\0b", 3)), std::wstring(L"a\0b", 3));
}

TEST(widen, a_reused_buffer_holds_exactly_the_last_line)
{
    // One buffer serves all rows, and their order matters: "ab" after a longer text shows that no
    // old tail stays behind, and the empty line shows that the buffer is emptied. U+1F600 takes
    // two wchar_t on Windows.
    std::wstring buf;
    const struct {
        std::string in;
        std::wstring out;
    } lines[] = {
        {"caf\xC3\xA9 and a longer tail of text", L"caf\u00e9 and a longer tail of text"},
        {"ab", L"ab"},
        {"\xE2\x9C\x93\xF0\x9F\x98\x80", L"\u2713\U0001F600"},
        {"", L""},
        {"\xC3", L"\uFFFD"},
    };
    for (const auto& l : lines) {
        widen_into(buf, l.in.data(), l.in.size());
        EXPECT_EQ(buf, l.out);
        EXPECT_EQ(widen(l.in), l.out);
    }
}

// --- the progress panel's figures ---

TEST(progress_figures, the_run_bar_counts_finished_steps_plus_the_current_share)
{
    // The expected figures follow (step - 1 + done / total) / steps, limited to 0 to 1 at the end
    // only. Step 3 of 4 at 50 of 100 gives (2 + 0.5) / 4 = 0.625; at 300 of 100 it gives 5 / 4,
    // cut to 1; step 2 of 4 at -50 of 100 gives 0.5 / 4 = 0.125. A total of 0 counts as no share.
    // INT32_MIN - 1 in 32 bits would wrap to a huge positive step and fill the bar.
    struct Case {
        int32_t step, steps;
        double done, total;
        float f;
        // clang-format off
    } cases[] = {
        {0, 0, 0, 0, 0.0f},      // right after a start
        {1, 4, 0, 0, 0.0f},      // step 1 at 0 %
        {3, 4, 0, 0, 0.5f},      // steps known, no progress
        {3, 4, 50, 100, 0.625f},
        {4, 4, 100, 100, 1.0f},  // the last step complete
        {4, 4, 300, 100, 1.0f},  // overshoot never beyond full
        {3, 4, 300, 100, 1.0f},  // p is not clamped: runs ahead
        {0, 7, 0, 0, 0.0f},      // step 0: stays empty
        {2, 4, -50, 100, 0.125f},
        {INT32_MIN, 4, 0, 0, 0.0f},                 // a step of -99999999999, saturated: never wraps to full
        {INT32_MIN, INT32_MIN, 0, 0, 0.0f},         // no count of steps below 1
        {INT32_MAX, INT32_MAX, 1, 1e308, 1.0f},
        {2, 4, 1, 1e308, 0.25f},                    // a total far beyond what is done
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(run_fraction(c.step, c.steps, c.done, c.total), c.f) << c.step << "/" << c.steps;
    EXPECT_FLOAT_EQ(step_fraction(2097152, 8388608), 0.25f);
    EXPECT_FLOAT_EQ(step_fraction(500, 400), 1.0f);
    EXPECT_FLOAT_EQ(step_fraction(-1, 400), 0.0f);
    EXPECT_FLOAT_EQ(step_fraction(1, 1e308), 0.0f);
    EXPECT_FLOAT_EQ(step_fraction(1e308, 1e-308), 1.0f);
}

TEST(progress_figures, amounts_are_mebibytes_only_above_four_mib)
{
    // The total picks the form of both sides: 8388608 is above 4194304, so the 2097152 done is
    // divided by 1048576 too.
    EXPECT_EQ(amounts_text(2097152, 8388608), L"2 MB of 8 MB");
    EXPECT_EQ(amounts_text(125829120, 536870912), L"120 MB of 512 MB");
    EXPECT_EQ(amounts_text(4194304, 4194304), L"4,194,304 of 4,194,304") << "a count grouped as the language writes it";
    EXPECT_EQ(amounts_text(12, 40), L"12 of 40");
    EXPECT_EQ(amounts_text(2.6, 40), L"3 of 40");
}

TEST(progress_figures, amounts_past_1024_megabytes_are_shown_in_gigabytes_then_terabytes)
{
    const double M = 1048576;
    // Each side picks its own unit. 1792 MB is 1.75 GB and reads 1.8 GB, while 1023 MB stays as it
    // is. 1023.6 MB would round to 1024, so it moves up and reads 1.0 GB. 1000 GB is below 1024
    // and keeps its unit; 1048576 MB is exactly 1 TB.
    const struct {
        double done, total;
        const wchar_t* text;
    } cases[] = {
        {1023 * M, 1792 * M, L"1023 MB of 1.8 GB"},
        {1023.4 * M, 1023.6 * M, L"1023 MB of 1.0 GB"},  // never "1024 MB"
        {1024 * M, 4402341478.0, L"1.0 GB of 4.1 GB"},
        {100 * 1024 * M, 1000 * 1024 * M, L"100.0 GB of 1000.0 GB"},
        {9999999 * M, 9999999 * M, L"9.5 TB of 9.5 TB"},
        {1000 * 1024 * M, 1048576 * M, L"1000.0 GB of 1.0 TB"},
        {1, 10000000.0 * 1024 * M, L"0 MB of 9765.6 TB"},
    };
    for (const auto& c : cases) EXPECT_EQ(amounts_text(c.done, c.total), c.text);

    // 1e80 once ran past the text's buffer and lost its unit; any finite amount keeps it whole
    std::wstring huge = amounts_text(1e80, 1e80);
    size_t of = huge.find(L" TB of ");
    ASSERT_NE(of, std::wstring::npos) << narrow(huge);
    // 68 digits before the point, the point and one decimal make 70 characters.
    EXPECT_EQ(of, 70u) << "1e80 bytes are about 9.09e67 TB, with one decimal";
    EXPECT_EQ(huge.substr(of + 7), huge.substr(0, of) + L" TB");
    std::wstring counted = amounts_text(1e80, 100);
    // A total of 100 keeps both sides as counts. 1e80 has 81 digits and " of 100" has 7
    // characters, so no grouping marks are written at this size.
    EXPECT_EQ(counted.size(), 81u + 7u) << narrow(counted);
    EXPECT_EQ(counted.substr(0, 15), L"100000000000000");
    EXPECT_EQ(counted.substr(counted.size() - 7), L" of 100");
    std::wstring largest = amounts_text(1.7976931348623157e308, 1.7976931348623157e308);
    EXPECT_EQ(largest.substr(largest.size() - 3), L" TB") << narrow(largest);
}

TEST(progress_figures, the_estimate_rounds_minutes_halves_up_and_waits_for_twenty_seconds)
{
    // The time left is (total - done) * age / done: 300 * 30 s / 100 = 90 s, or 1.5 minutes, which
    // rounds up to 2. At 87 s it falls below 1.5 minutes and the text turns to "under 2".
    EXPECT_EQ(estimate_text(100, 400, 30000), L"   about 2 minutes left");  // r = 90
    EXPECT_EQ(estimate_text(100, 400, 60000), L"   about 3 minutes left");  // r = 180
    EXPECT_EQ(estimate_text(100, 400, 29000), L"   under 2 minutes left");  // r = 87
    EXPECT_EQ(estimate_text(500, 400, 60000), L"   under 2 minutes left");  // done beyond total
    EXPECT_EQ(estimate_text(100, 400, 20000), L"");
    EXPECT_EQ(estimate_text(0, 400, 60000), L"");
    // beyond 99 hours nothing is shown: a total far beyond what is done once read
    // "about -2147483648 minutes left"
    EXPECT_EQ(estimate_text(1, 1e10, 30000), L"");
    EXPECT_EQ(estimate_text(1, 1e308, 30000), L"");
    // The total is built backwards from the limit: 99 hours are 356400 s, and (total - 100) * 30 /
    // 100 gives just that. One second more, in the next check, shows nothing.
    EXPECT_EQ(estimate_text(100, 100 + 100 * 356400.0 / 30, 30000), L"   about 5940 minutes left");  // 99 hours
    EXPECT_EQ(estimate_text(100, 100 + 100 * 356401.0 / 30, 30000), L"");
    // a tick counter that wrapped since the step began still gives the right age
    uint32_t started = 0xFFFFFFFFu - 9999u, now = 50000u;
    // The step began 10000 ms before the counter wrapped, and now is 50000 ms after it. Unsigned
    // subtraction wraps the same way and gives 60000, the 180 s case above.
    EXPECT_EQ(estimate_text(100, 400, now - started), L"   about 3 minutes left");
}

TEST(progress_figures, step_line_and_log_rows_fit_their_space)
{
    EXPECT_EQ(step_line(0, 0, L"Starting"), L"Starting");
    EXPECT_EQ(step_line(3, 7, L"Extracting the package"), L"Step 3 of 7: Extracting the package");
    EXPECT_EQ(step_line(1, 2, std::wstring(400, L'n')).size(), 255u);
    std::wstring long_line(200, L'a');
    long_line[116] = L'b';
    // 117 characters are kept and three dots added, 120 in all. The b at index 116 is the last one
    // kept, so a cut one place off would show. A line of 120 fits and gets no dots.
    EXPECT_EQ(log_row(long_line), std::wstring(116, L'a') + L"b...");
    EXPECT_EQ(log_row(std::wstring(120, L'c')), std::wstring(120, L'c'));
}

// --- result texts and the installed game ---

TEST(result_text, every_exit_code_has_its_base_text_then_the_error_then_the_log_pointer)
{
    const std::wstring logs = L"\nThe details are in Logs (install.log).";
    EXPECT_EQ(failure_text(4, L"Timed out"),
              L"A download failed (the PS3 firmware from Sony, or the build tools). Check your internet connection and "
              L"try again.\nTimed out" +
                  logs);
    // 2, 6 and 4294967295 share the general sentence. An empty error adds no blank line before the
    // log pointer.
    EXPECT_EQ(failure_text(2, L""), L"The installation stopped." + logs);
    EXPECT_EQ(failure_text(4294967295u, L""), L"The installation stopped." + logs);
    EXPECT_EQ(failure_text(6, L"x"), L"The installation stopped.\nx" + logs);
}

TEST(game_installed, needs_the_game_executable_and_the_build_mark_in_the_first_4096_bytes)
{
    TempDir dir;
    use_root(dir.path());
    const std::wstring exe = dir / L"build-mingw\\DuskCellforge.exe", state = dir / L"game\\install_state.json";
    EXPECT_FALSE(game_installed());
    write_file(state, "{\"done\": [\"build\"]}");
    EXPECT_FALSE(game_installed()) << "the mark without the executable";
    make_dirs(exe);
    EXPECT_FALSE(game_installed()) << "a directory named like the executable";
    remove_tree(exe);
    write_file(exe, "MZ");
    EXPECT_TRUE(game_installed());
    // The mark is the word with both quotes, in lower case: "build ok" lacks the closing quote
    // after build, and "Build" has a capital.
    write_file(state, "{\"done\": [\"extract\", \"build ok\", \"Build\"]}");
    EXPECT_FALSE(game_installed()) << "only the quoted word counts";
    // The quoted mark is 7 bytes long. With 4093 spaces in front only 3 of them lie within the
    // first 4096; with 4089, in the next write, the closing quote is byte 4096 and the mark
    // counts.
    write_file(state, std::string(4096 - 3, ' ') + "\"build\"");
    EXPECT_FALSE(game_installed()) << "the mark beyond the first 4096 bytes";
    write_file(state, std::string(4096 - 7, ' ') + "\"build\"");
    EXPECT_TRUE(game_installed());
    DeleteFileW(state.c_str());
    EXPECT_FALSE(game_installed());
}
