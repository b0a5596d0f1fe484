// The journal of a change in several steps, as text: what the writer puts down reads back the
// same, and the reader refuses what is cut short, foreign or could leave the release folder.
#include "update/journal.h"
#include "support.h"
#include <gtest/gtest.h>

// Builds one full journal and checks its text form in both directions. The first test writes the
// sample, reads it back and compares it field by field, with LF and then with CRLF line ends. The
// second damages the same text in one place per case and expects the reader to return false. Its
// replacements search for the sample's own text, so a change to the sample must be carried into
// them.
static Journal sample()
{
    Journal j;
    j.label = L"update to v0.0.8 \u00e9t\u00e9 \U0001F600";
    j.state = JournalState::back;
    // The counts nest: done 1 is within reach 3, and reach 3 is within the three steps. That puts
    // reach=4 just past the steps, and done=4 just past the reach.
    j.done = 1;
    j.reach = 3;
    j.steps = {{StepKind::move, L"cache\\update\\previous", L"previous-release"},
               {StepKind::folder, L"previous-release\\python", L""},
               {StepKind::move, L"python\\caf\u00e9.py", L"previous-release\\python\\caf\u00e9.py"}};
    j.remove = {L"cache\\update\\x"};
    j.has_program = true;
    j.program = {L"DuskLauncher.exe.new", L"DuskLauncher.exe", 2217446, 0x966f99db};
    j.keep_as = L"previous-release\\update.journal";
    return j;
}

static bool same(const Journal& a, const Journal& b)
{
    // The loop indexes both lists by the count of a, so unequal counts have to return first.
    if (a.steps.size() != b.steps.size()) return false;
    for (size_t i = 0; i < a.steps.size(); i++)
        if (a.steps[i].kind != b.steps[i].kind || a.steps[i].from != b.steps[i].from || a.steps[i].to != b.steps[i].to)
            return false;
    return a.label == b.label && a.state == b.state && a.done == b.done && a.reach == b.reach && a.remove == b.remove &&
           a.has_program == b.has_program && a.program.staged == b.program.staged && a.program.name == b.program.name &&
           a.program.size == b.program.size && a.program.crc == b.program.crc && a.keep_as == b.keep_as;
}

TEST(journal, what_is_written_reads_back_the_same_with_either_line_end)
{
    std::string text = write_journal(sample());
    Journal back;
    ASSERT_TRUE(read_journal(text, back)) << text;
    EXPECT_TRUE(same(back, sample()));
    // Both searches must land on the same offset: the first "move=py" in the text begins the whole
    // line, with its names in UTF-8, a tab between them and a bare LF at the end.
    EXPECT_EQ(text.find("move=python\\caf\xc3\xa9.py\tprevious-release\\python\\caf\xc3\xa9.py\n"),
              text.find("move=py"));

    std::string crlf;
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Journal again;
    ASSERT_TRUE(read_journal(crlf, again));
    EXPECT_TRUE(same(again, sample()));
}

TEST(journal, a_record_cut_short_foreign_or_leading_outside_is_refused)
{
    const std::string good = write_journal(sample());
    // Changes the first match only, in a copy of the good text. A pattern that is not found fails
    // the test, as the unchanged text would prove nothing about the damage meant.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? t : t.replace(at, from.size(), to);
    };
    const std::string cases[] = {
        "",
        good.substr(0, good.size() - 1),    // the last line without its end
        good.substr(0, good.find("end=")),  // no end
        replaced("end=3", "end=2"),         // a step lost
        replaced("DuskLauncher journal 1", "DuskLauncher journal 2"),
        replaced("state=back", "state=sideways"),
        replaced("reach=3", "reach=4"),  // past the steps
        replaced("done=1", "done=4"),    // past the reach
        replaced("done=1", "done=-1"),
        replaced("done=1", "done=99999999999999999999"),
        replaced("cache\\update\\previous\t", "..\\elsewhere\t"),
        replaced("cache\\update\\previous\t", "C:\\Windows\t"),
        replaced("cache\\update\\previous\t", "\\\\server\\share\t"),
        replaced("cache\\update\\previous\t", "cache\\update\\x:stream\t"),
        replaced("cache\\update\\previous\t", "cache/update/previous\t"),  // written with "\" only
        replaced("previous-release\\python\n", "previous-release\\NUL\n"),
        replaced("\tprevious-release\n", "\n"),  // a move without its destination
        replaced("2217446\t966f99db", "2217446\t966F99DB"),
        replaced("2217446\t966f99db", "x\t966f99db"),
        replaced("label=update", "label=up\x01date"),
        replaced("label=", "lable="),
        replaced("state=back\n", "state=back\nstate=done\n"),
        good + "move=a\tb\n",  // past the end
    };
    for (const std::string& text : cases) {
        // The target starts out filled and marked, so a reader that stored the label before
        // finding the fault would show here.
        Journal out = sample();
        out.label = L"untouched";
        EXPECT_FALSE(read_journal(text, out)) << text;
        EXPECT_EQ(out.label, L"untouched");
    }
}
