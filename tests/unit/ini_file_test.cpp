// The launcher's INI editor over files as bytes: what it reads follows the profile functions'
// rules, and a change touches only the value's bytes or adds the missing key or section, in
// every encoding and with every line end (LF, CR LF, a CR alone).
#include "settings/ini_file.h"
#include "support.h"
#include <gtest/gtest.h>
#include <windows.h>

namespace {

// Gives the UTF-16LE bytes of a text without a byte order mark; callers put FF FE in front where
// they want one. The result holds zero bytes, so it must stay a std::string and never pass through
// a C string.
std::string utf16le(const std::string& utf8)
{
    // One unit per input byte is always enough room, since even a four-byte UTF-8 sequence becomes
    // only two UTF-16 units.
    std::wstring w(utf8.size(), L'\0');
    // MultiByteToWideChar fails on a length of zero, so empty text skips the call. The loop below
    // stops at n, the units really written, because w is usually longer than that for text beyond
    // ASCII.
    int n = utf8.empty() ? 0 : MultiByteToWideChar(CP_UTF8, 0, utf8.data(), (int)utf8.size(), w.data(), (int)w.size());
    std::string out;
    // The low byte goes first: U+0414 becomes 14 04.
    for (int i = 0; i < n; i++) out += {(char)(w[i] & 0xFF), (char)(w[i] >> 8)};
    return out;
}

// A text of LF line ends with other ones.
std::string with_line_ends(const std::string& lf, const char* eol)
{
    // Works on the UTF-8 text and so has to run before the encoding step. In UTF-16 a line end is
    // two bytes per unit, and inserting single bytes there would shift everything after it.
    std::string out;
    for (char c : lf) out += c == '\n' ? std::string(eol) : std::string(1, c);
    return out;
}
const struct {
    const char* name;
    const char* eol;
} kLineEnds[] = {{"LF", "\n"}, {"CR LF", "\r\n"}, {"a CR alone", "\r"}};

// A plain function pointer is enough for the conversion because the lambdas in the table capture
// nothing.
struct Encoding {
    const char* name;
    std::string (*of)(const std::string& utf8);
};
const Encoding kEncodings[] = {
    {"UTF-8 or ASCII without a mark", [](const std::string& t) { return t; }},
    {"UTF-8 with its mark", [](const std::string& t) { return "\xEF\xBB\xBF" + t; }},
    {"UTF-16LE with its mark", [](const std::string& t) { return "\xFF\xFE" + utf16le(t); }},
};

// One row describes an edit once, and the test builds both the file before and the file expected
// after it through the same line end and encoding steps, so a row holds in all nine combinations.
struct EditCase {
    const char* what;
    const char* file;  // UTF-8, LF line ends; the table runs it with the other line ends too
    const wchar_t* section;
    const wchar_t* key;
    // An empty string here differs from nullptr: the key is there with nothing after its equals
    // sign, and reading it must succeed.
    const wchar_t* read;  // what is read before the change; nullptr: missing
    const char* after;    // the file once the value "fullscreen" is written
};

// clang-format off
const EditCase kEditCases[] = {
    {"the value alone changes",
     "[Display]\nMode=windowed\nAspect=keep\n", L"Display", L"Mode", L"windowed",
     "[Display]\nMode=fullscreen\nAspect=keep\n"},
    {"blanks around names and value stay",
     "  [Display]  ; the screen\n  Mode \t=  windowed  \n", L"Display", L"Mode", L"windowed",
     "  [Display]  ; the screen\n  Mode \t=  fullscreen  \n"},
    {"a missing last line end stays missing",
     "[Display]\nMode=windowed", L"Display", L"Mode", L"windowed",
     "[Display]\nMode=fullscreen"},
    {"a missing key goes after the section's last line, ending that line first",
     "[Display]\nAspect=keep", L"Display", L"Mode", nullptr,
     "[Display]\nAspect=keep\nMode=fullscreen\n"},
    {"a missing key goes before the blank lines that part the sections",
     "[Display]\nAspect=keep\n\n[Audio]\nVolume=80\n", L"Display", L"Mode", nullptr,
     "[Display]\nAspect=keep\nMode=fullscreen\n\n[Audio]\nVolume=80\n"},
    {"a missing section goes at the end",
     "[Audio]\nVolume=80\n", L"Display", L"Mode", nullptr,
     "[Audio]\nVolume=80\n[Display]\nMode=fullscreen\n"},
    {"a missing section after a missing last line end",
     "[Audio]\nVolume=80", L"Display", L"Mode", nullptr,
     "[Audio]\nVolume=80\n[Display]\nMode=fullscreen\n"},
    {"of two sections of one name the first counts",
     "[Display]\nAspect=keep\n[Display]\nMode=windowed\n", L"Display", L"Mode", nullptr,
     "[Display]\nAspect=keep\nMode=fullscreen\n[Display]\nMode=windowed\n"},
    {"of two keys of one name the first counts",
     "[Display]\nMode=windowed\nMode=stretch\n", L"Display", L"Mode", L"windowed",
     "[Display]\nMode=fullscreen\nMode=stretch\n"},
    {"the same key in another section is not it",
     "[Audio]\nMode=loud\n[Display]\nMode=windowed\n[Video]\nMode=x\n", L"Display", L"Mode", L"windowed",
     "[Audio]\nMode=loud\n[Display]\nMode=fullscreen\n[Video]\nMode=x\n"},
    {"sections and keys match without case",
     "[DISPLAY]\nmode=windowed\n", L"Display", L"Mode", L"windowed",
     "[DISPLAY]\nmode=fullscreen\n"},
    {"junk lines, comments and keys outside any section are passed over",
     "Mode=top\n[Display\nMode=broken header\n[Display]\nno equals sign\n;Mode=comment\n=orphan\nMode=windowed\n",
     L"Display", L"Mode", L"windowed",
     "Mode=top\n[Display\nMode=broken header\n[Display]\nno equals sign\n;Mode=comment\n=orphan\nMode=fullscreen\n"},
    {"quotes around a value are dropped when read and replaced with it",
     "[Display]\nMode=\"windowed\"\n", L"Display", L"Mode", L"windowed",
     "[Display]\nMode=fullscreen\n"},
    {"an empty value is filled in",
     "[Display]\nMode=\nAspect=keep\n", L"Display", L"Mode", L"",
     "[Display]\nMode=fullscreen\nAspect=keep\n"},
    {"text in any script around the key keeps its bytes",
     "; \xD0\x9D\xD0\xB0\xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xB9\xD0\xBA\xD0\xB8 \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0 "
     "\xF0\x9F\x8E\xAE\n[Display]\nTitle=\xD0\xA1\xD1\x83\xD0\xBC\xD1\x80\xD0\xB0\xD0\xBA\nMode=windowed\n",
     L"Display", L"Mode", L"windowed",
     "; \xD0\x9D\xD0\xB0\xD1\x81\xD1\x82\xD1\x80\xD0\xBE\xD0\xB9\xD0\xBA\xD0\xB8 \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0 "
     "\xF0\x9F\x8E\xAE\n[Display]\nTitle=\xD0\xA1\xD1\x83\xD0\xBC\xD1\x80\xD0\xB0\xD0\xBA\nMode=fullscreen\n"},
    {"blanks inside a section's brackets are not its name",
     "[ Display ]\nMode=windowed\n[\tAudio  ]\nVolume=80\n", L"Display", L"Mode", L"windowed",
     "[ Display ]\nMode=fullscreen\n[\tAudio  ]\nVolume=80\n"},
    {"a key goes into a section written with blanks, not into a second one",
     "[ Display ]\nAspect=keep\n", L"Display", L"Mode", nullptr,
     "[ Display ]\nAspect=keep\nMode=fullscreen\n"},
    {"a value in another script is read as it stands",
     "[Player]\nName=\xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0 \xF0\x9F\x98\x80\n", L"Player", L"Name",
     L"\u0414\u0438\u043c\u0430 \U0001F600", "[Player]\nName=fullscreen\n"},
};
// clang-format on

std::string bytes_of(const std::wstring& section, const std::wstring& key, const std::string& file)
{
    // Makes the edit and applies it in one go, returning the whole new file. The checks are EXPECT
    // because gtest's ASSERT macros return without a value and would not compile in a function
    // that returns a string.
    IniEdit edit;
    EXPECT_TRUE(ini_edit(file, section, key, L"fullscreen", edit));
    // An edit is an offset and a count of bytes to drop. A pure insertion drops none and may sit
    // right at the end of the file, hence less than or equal.
    EXPECT_LE(edit.at + edit.removed, file.size()) << "the change lies inside the file";
    return ini_apply(file, edit);
}

}  // namespace

TEST(ini_file, a_change_keeps_every_byte_but_the_value_in_each_encoding_and_line_end)
{
    for (const Encoding& enc : kEncodings) {
        for (const auto& ends : kLineEnds) {
            for (const EditCase& c : kEditCases) {
                // Names the encoding, line end and row in every failure below, including those
                // raised inside bytes_of, which could not tell them apart by itself.
                SCOPED_TRACE(std::string(enc.name) + ", " + ends.name + ": " + c.what);
                std::string before = enc.of(with_line_ends(c.file, ends.eol));
                std::string expected = enc.of(with_line_ends(c.after, ends.eol));
                std::wstring value;
                // The return value alone tells a missing key from an empty one, so value is
                // compared only where the row expects a key.
                EXPECT_EQ(ini_get(before, c.section, c.key, value), c.read != nullptr);
                if (c.read) EXPECT_EQ(value, c.read);
                std::string after = bytes_of(c.section, c.key, before);
                EXPECT_EQ(after, expected);
                // Reading back catches an edit that puts the bytes in place but leaves a file the
                // reader no longer understands.
                ASSERT_TRUE(ini_get(after, c.section, c.key, value));
                EXPECT_EQ(value, L"fullscreen");
                // The second write starts from the already changed file, so a row that added a key
                // or section also shows that it is found again and not added twice.
                EXPECT_EQ(bytes_of(c.section, c.key, after), after) << "writing the same value again changes nothing";
            }
        }
    }
}

TEST(ini_file, a_file_without_bytes_gets_plain_text_and_a_bare_mark_its_encoding)
{
    // With no line in the file to take a line end from, the new lines end in CR LF. A bare mark
    // stays in front, and the added text follows in the encoding it names.
    EXPECT_EQ(bytes_of(L"Display", L"Mode", ""), "[Display]\r\nMode=fullscreen\r\n");
    EXPECT_EQ(bytes_of(L"Display", L"Mode", "\xEF\xBB\xBF"), "\xEF\xBB\xBF[Display]\r\nMode=fullscreen\r\n");
    EXPECT_EQ(bytes_of(L"Display", L"Mode", "\xFF\xFE"), "\xFF\xFE" + utf16le("[Display]\r\nMode=fullscreen\r\n"));
    EXPECT_EQ(ini_encoding(""), IniEncoding::plain);
    // The mark alone decides: the three bytes after it are not even whole UTF-16 units.
    EXPECT_EQ(ini_encoding("\xFF\xFE[a]"), IniEncoding::utf16le);
    EXPECT_EQ(ini_encoding("\xEF\xBB\xBF[a]"), IniEncoding::utf8_bom);
}

// The FF FE in the middle of this file is no mark, since a mark counts only at the very start. The
// edit has to copy such bytes through, because decoding and encoding the whole file again would
// lose them.
TEST(ini_file, bytes_of_no_encoding_around_the_key_are_kept_as_they_are)
{
    // Windows-1252 and broken UTF-8 elsewhere in the file
    const std::string before = "[Game]\nPlayer=Andr\xE9 \xC3\n\xFF\xFE\x80\n[Display]\nMode=windowed\nGamma=\xE9\n";
    std::string after = bytes_of(L"Display", L"Mode", before);
    std::string expected = before;
    // 8 is the length of "windowed"; all other bytes of the expected file come straight from the
    // original.
    expected.replace(expected.find("windowed"), 8, "fullscreen");
    EXPECT_EQ(after, expected);
    std::wstring value;
    ASSERT_TRUE(ini_get(before, L"Display", L"Gamma", value));
    // E9 opens a three-byte UTF-8 sequence, but the line ends right after it, so reading gives the
    // replacement character while the file keeps its byte.
    EXPECT_EQ(value, L"\uFFFD");
}

TEST(ini_file, at_most_127_units_of_a_value_are_read)
{
    std::wstring value;
    // A longer value is cut and still counts as found. The limit is in UTF-16 units, not bytes:
    // the second file's 200 letters take 400 bytes and also give 127.
    ASSERT_TRUE(ini_get("[S]\nK=" + std::string(400, 'a') + "\n", L"S", L"K", value));
    EXPECT_EQ(value, std::wstring(127, L'a'));
    ASSERT_TRUE(ini_get("\xFF\xFE" + utf16le("[S]\r\nK=" + std::string(200, 'b')), L"S", L"K", value));
    EXPECT_EQ(value, std::wstring(127, L'b'));
}

TEST(ini_file, a_very_long_file_changes_only_in_its_last_value)
{
    std::string before = "; many settings\r\n[Big]\r\n";
    for (int i = 0; i < 60000; i++) before += "key" + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
    // The key stands behind 100000 blanks, and a line of 70000 letters without an equals sign or
    // line end follows it, so neither a long file nor a long line may upset the search.
    before += "[Display]\r\n" + std::string(100000, ' ') + "Mode=windowed\r\n" + std::string(70000, 'x');
    std::wstring value;
    ASSERT_TRUE(ini_get(before, L"Display", L"Mode", value));
    EXPECT_EQ(value, L"windowed");
    // The last of the 60000 keys shows that a long section is searched to its end.
    ASSERT_TRUE(ini_get(before, L"Big", L"key59999", value));
    EXPECT_EQ(value, L"value 59999");
    std::string expected = before;
    expected.replace(expected.rfind("windowed"), 8, "fullscreen");
    EXPECT_EQ(bytes_of(L"Display", L"Mode", before), expected);
}

TEST(ini_file, names_and_values_a_profile_file_cannot_hold_are_refused)
{
    IniEdit edit;
    const std::string file = "[Display]\r\nMode=windowed\r\n";
    // The file already holds the section and key, so the first two rows can fail only on their
    // value: a line break would smuggle in a second key line, and outer blanks would be lost on
    // reading. In names, a closing bracket would end the header early, an equals sign would split
    // the key, a leading semicolon would make the line a comment, and blanks at the edges would
    // not match when read back.
    const struct {
        const wchar_t *section, *key, *value;
        // clang-format off
    } refused[] = {
        {L"Display", L"Mode", L"a\r\nMode=b"}, {L"Display", L"Mode", L" padded "}, {L"Dis]play", L"Mode", L"x"},
        {L"Display", L"Mo=de", L"x"},          {L"", L"Mode", L"x"},               {L"Display", L"", L"x"},
        {L"Display", L";Mode", L"x"},          {L"Display", L" Mode", L"x"},        {L"Disp\nlay", L"Mode", L"x"},
        {L" Display", L"Mode", L"x"},          {L"Display\t", L"Mode", L"x"},     {L"Disp\rlay", L"Mode", L"x"},
    };
    // clang-format on
    for (const auto& r : refused) EXPECT_FALSE(ini_edit(file, r.section, r.key, r.value, edit)) << narrow(r.key);
}
