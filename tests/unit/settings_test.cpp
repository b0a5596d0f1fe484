// The settings table against real config.ini and launcher.ini files.
#include "settings/settings.h"
#include "shell/shell.h"
#include "support.h"
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <vector>

// Runs the settings code against real files in a temporary folder and compares what it shows with
// what the files hold. The fixture resets the launcher state, moves the root and rebuilds the
// table before each test, because table and paths are globals. A typical test writes config.ini or
// launcher.ini as raw bytes, goes through cfg_set or the package path functions, then checks both
// the value read back and the bytes on disk. Comparing bytes catches damage that reading back
// through the same code would hide. The two encoders build the expected UTF-16LE text
// independently of the code under test.
static std::string utf16_bytes(const std::wstring& w)
{
    std::string out;
    for (wchar_t c : w) out += {(char)(c & 0xFF), (char)(c >> 8)};
    return out;
}

// A UTF-16LE file with its mark, of a text whose bytes are each one code unit.
static std::string utf16le_file(const std::string& bytes)
{
    // The mark FF FE comes first, then each byte gets a zero high byte, so 'M' becomes 4D 00. A
    // byte such as A0 becomes the unit U+00A0; nothing is decoded as UTF-8.
    std::string out = "\xFF\xFE";
    for (char c : bytes) out += std::string{c, '\0'};
    return out;
}

// GoogleTest makes a new fixture object for each test, so the TempDir member exists before SetUp
// runs and belongs to that one test.
class settings_file : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Leftovers of the previous test go first. use_root then also points g_ini at launcher.ini
        // under the temporary folder, so a test that changes g_ini can call it again to get back.
        reset_launcher_state();
        use_root(dir.path());
        build_settings();
    }
    // The text shown for the setting stored under that key.
    static std::wstring shown(const std::wstring& key)
    {
        // The index is worked out from config.ini at each call, so a test may rewrite the file and
        // ask again without rebuilding the table. In a choice, first is the stored value and
        // second the text on screen.
        const Setting& s = setting(key);
        return s.choices[setting_index(s)].second;
    }
    std::string config() { return read_file(dir / L"config.ini"); }
    TempDir dir;
};

TEST_F(settings_file, without_config_ini_every_setting_counts_its_default)
{
    // An empty table would let the loop below pass without checking anything.
    ASSERT_FALSE(g_settings.empty());
    for (const Setting& s : g_settings) EXPECT_EQ(s.choices[setting_index(s)].first, s.def) << narrow(s.key);
    EXPECT_FALSE(file_exists(dir / L"config.ini")) << "reading never writes defaults";
}

TEST_F(settings_file, every_default_is_a_choice_keys_are_unique_and_every_text_shown_is_there)
{
    std::set<std::wstring> keys;
    for (const Setting& s : g_settings) {
        SCOPED_TRACE(narrow(s.key));
        // The ']' between the parts keeps different pairs apart: without it, section "ab" with key
        // "c" and section "a" with key "bc" would give the same string.
        EXPECT_TRUE(keys.insert(std::wstring(s.section) + L"]" + s.key).second) << "the key is in the table twice";
        EXPECT_NE(std::wstring(s.label), L"");
        EXPECT_NE(std::wstring(s.desc), L"");
        EXPECT_NE(s.icon, 0);
        // An assertion rather than an expectation: a setting with fewer than two choices offers
        // nothing to pick, and the test stops there.
        ASSERT_GE(s.choices.size(), 2u);
        std::set<std::wstring> stored;
        bool default_listed = false;
        for (const auto& [value, text] : s.choices) {
            EXPECT_TRUE(stored.insert(value).second) << narrow(value) << " twice";
            EXPECT_NE(value, L"");
            EXPECT_NE(text, L"") << narrow(value);
            // The default is compared exactly here, case included, because choice_index_of also
            // looks it up that way. A default differing in case alone would silently give the
            // first choice.
            default_listed = default_listed || value == s.def;
        }
        EXPECT_TRUE(default_listed) << narrow(s.def) << " is none of the choices";
    }
}

// What the game reads: the sections, the keys, the values it takes and the one it starts on.
TEST_F(settings_file, the_table_holds_the_game_keys_and_the_values_it_reads)
{
    std::vector<std::wstring> percent;
    // Counts down in tens from 100 to 0, which gives eleven values with 100 at index 0 and 50 at
    // index 5.
    for (int v = 100; v >= 0; v -= 10) percent.push_back(std::to_wstring(v));
    const struct {
        const wchar_t* section;
        const wchar_t* key;
        std::vector<std::wstring> values;
        const wchar_t* def;
        // clang-format off
    } game[] = {
        // section       key             stored values, in the picker's order                 default
        {L"Display",   L"Mode",        {L"windowed", L"fullscreen"},                            L"windowed"},
        {L"Display",   L"Aspect",      {L"keep", L"stretch"},                                   L"keep"},
        {L"Display",   L"WindowSize",  {L"1280x720", L"1600x900", L"1920x1080", L"2560x1440"}, L"1280x720"},
        {L"Audio",     L"Volume",      percent,                                                 L"100"},
        {L"Display",   L"Resolution",  {L"1920x1080", L"1280x720"},                             L"1920x1080"},
        {L"Display",   L"VSync",       {L"1", L"0"},                                            L"1"},
        {L"Interface", L"ShowFps",     {L"0", L"1"},                                            L"0"},
        {L"Interface", L"EscQuits",    {L"0", L"1"},                                            L"0"},
    };
    // clang-format on
    ASSERT_EQ(g_settings.size(), std::size(game));
    // Rows are compared by position, so moving a setting in the table fails this test just as a
    // changed value does. A new setting needs a row here at the same place.
    for (size_t i = 0; i < g_settings.size(); i++) {
        const Setting& s = g_settings[i];
        SCOPED_TRACE(narrow(game[i].key));
        EXPECT_STREQ(s.section, game[i].section);
        EXPECT_STREQ(s.key, game[i].key);
        std::vector<std::wstring> values;
        for (const auto& c : s.choices) values.push_back(c.first);
        EXPECT_EQ(values, game[i].values);
        EXPECT_STREQ(s.def, game[i].def);
    }
    // Index 5 is 100 - 5 * 10 = 50. It is stored as a bare number, and the percent sign belongs to
    // the shown text alone.
    const Setting& volume = setting(L"Volume");
    EXPECT_EQ(volume.choices[5], std::make_pair(std::wstring(L"50"), std::wstring(L"50%")));
    // the settings the game reads only at its start
    int restart = 0;
    // The bool adds 0 or 1. A total of 2 together with the two named settings below proves that no
    // other setting asks for a restart.
    for (const Setting& s : g_settings) restart += s.restart;
    EXPECT_EQ(restart, 2);
    EXPECT_TRUE(setting(L"Resolution").restart && setting(L"VSync").restart);
}

TEST_F(settings_file, stored_values_are_matched_without_case_and_unknown_ones_leave_the_file_alone)
{
    // One case for each way a value can miss an exact match: different capitals, nothing after the
    // equals sign, and a number between two choices.
    const std::string ini = "[Display]\r\nMode=FULLSCREEN\r\nWindowSize=\r\n[Audio]\r\nVolume=75\r\n";
    write_file(dir / L"config.ini", ini);
    EXPECT_EQ(shown(L"Mode"), L"Fullscreen");
    EXPECT_EQ(shown(L"WindowSize"), L"1280 x 720") << "an empty value counts as the default";
    EXPECT_EQ(shown(L"Volume"), L"100%") << "75 is no choice, so the default's choice counts";
    EXPECT_EQ(config(), ini);
}

TEST_F(settings_file, choosing_a_value_writes_only_that_key)
{
    const std::string ini =
        "; the game's own settings\r\n[Display]\r\nMode=windowed\r\nGamma=2.2\r\n[Audio]\r\nVolume=80\r\n"
        "[Game]\r\nLanguage=fr\r\n";
    write_file(dir / L"config.ini", ini);
    cfg_set(setting(L"Volume"), L"40");
    std::string after = config();
    std::string expected = ini;
    // "Volume=80" is 9 characters long and its replacement has the same length. The comment line,
    // the unknown Gamma key and the foreign [Game] section must come through unchanged.
    expected.replace(expected.find("Volume=80"), 9, "Volume=40");
    EXPECT_EQ(after, expected);
    EXPECT_EQ(shown(L"Volume"), L"40%");

    cfg_set(setting(L"EscQuits"), L"1");  // a section that does not exist yet is added
    EXPECT_NE(config().find("[Interface]"), std::string::npos);
    EXPECT_EQ(shown(L"EscQuits"), L"Yes");
    // Finding the earlier text at position 0 means it is still a complete prefix of the file, so
    // the new section was put after it.
    EXPECT_EQ(config().find(expected), 0u) << "everything else stays as it was";
}

TEST_F(settings_file, a_value_longer_than_127_units_is_compared_in_its_first_127_only)
{
    // This choice is exactly as long as the compared part. The 400 letters in the file are cut to
    // 127 and match it at index 1, while 126 letters match no choice and fall back to "short" at
    // index 0.
    std::wstring long_choice(127, L'a');
    Setting s{L"Display", L"Long", L"Long", L'x', L"", {{L"short", L"Short"}, {long_choice, L"Long"}}, L"short", false};
    write_file(dir / L"config.ini", "[Display]\r\nLong=" + std::string(400, 'a') + "\r\n");
    EXPECT_EQ(setting_index(s), 1);
    write_file(dir / L"config.ini", "[Display]\r\nLong=" + std::string(126, 'a') + "\r\n");
    EXPECT_EQ(setting_index(s), 0);
}

TEST(choices, an_unmatched_value_falls_back_to_the_default_then_to_the_first)
{
    Setting s{L"S", L"K", L"L", L'x', L"", {{L"a", L"A"}, {L"b", L"B"}, {L"c", L"C"}}, L"b", false};
    // The capital C finds "c" at index 2, since stored values are matched without case. "zzz"
    // matches nothing and lands on the default "b" at index 1.
    EXPECT_EQ(choice_index_of(s, L"C"), 2);
    EXPECT_EQ(choice_index_of(s, L"zzz"), 1);
    // With no exact "B" among the choices, the default cannot be found either, and index 0 is the
    // last resort.
    s.def = L"B";  // the default is matched exactly, not without case
    EXPECT_EQ(choice_index_of(s, L"zzz"), 0);
}

TEST_F(settings_file, the_package_path_lives_in_launcher_ini)
{
    // No launcher.ini exists yet, and a missing file reads as an empty path rather than an error.
    EXPECT_EQ(read_package_path(), L"");
    std::wstring pkg = L"D:\\My Games\\Duskmarrow (USA) NPUB97531.pkg";
    write_package_path(pkg);
    EXPECT_EQ(read_package_path(), pkg);
    EXPECT_FALSE(file_exists(dir / L"config.ini"));
    // The section name is searched as UTF-16 bytes because a new launcher.ini is written in that
    // encoding; a search for the plain text would find nothing.
    EXPECT_NE(read_file(g_ini).find(utf16_bytes(L"[Paths]")), std::string::npos);
}

// Files that are not what they should be: the defaults count and nothing is rewritten.
TEST_F(settings_file, junk_files_give_the_defaults_and_stay_untouched)
{
    std::string junk;
    // 7919 is odd, so any 256 consecutive steps produce each byte value once, zero included. The
    // sequence starts 13, 252, 235 and is the same on every run.
    for (int i = 0; i < 70000; i++) junk += (char)((i * 7919 + 13) % 256);
    // The key, the run of blanks and the section name are each tens of thousands of characters
    // long. "fullscreen" belongs to the key of k's and the Mode line has no equals sign, so Mode
    // must still show its default.
    std::string long_lines = "[Display]\r\n" + std::string(100000, 'k') + "=fullscreen\r\nMode" +
                             std::string(50000, ' ') + "\r\n[" + std::string(70000, 'S') + "]\r\n";
    const std::string utf16 = utf16le_file("\xA0\xA1garbage\x01\x02[\x7f\r\n=\r\n");
    const std::string files[] = {junk, long_lines, utf16, std::string(1, '\0')};
    for (const std::string& content : files) {
        // Both files get the same bytes, so the settings reader and the package path reader each
        // face every kind of junk.
        write_file(dir / L"config.ini", content);
        write_file(g_ini, content);
        for (const Setting& s : g_settings) { EXPECT_EQ(s.choices[setting_index(s)].first, s.def) << narrow(s.key); }
        // What path comes out of junk is not fixed here, only that its length stays below 2048.
        EXPECT_TRUE(read_package_path().size() < 2048);
        EXPECT_EQ(config(), content);
        EXPECT_EQ(read_file(g_ini), content);
    }
}

TEST_F(settings_file, a_utf16_config_ini_with_a_byte_order_mark_is_read)
{
    const std::string utf16 = utf16le_file("[Display]\r\nMode=fullscreen\r\n");
    write_file(dir / L"config.ini", utf16);
    EXPECT_EQ(shown(L"Mode"), L"Fullscreen");
    // Aspect is absent from the file, so its default shows even though the file itself was read.
    EXPECT_EQ(shown(L"Aspect"), L"Keep the game's shape");
    EXPECT_EQ(config(), utf16);
}

// ---- config.ini as the game may have written it ----

TEST_F(settings_file, a_config_ini_with_the_utf8_mark_shows_its_first_section_and_gets_no_second_one)
{
    // The mark sits directly before the first bracket. A reader that took it as part of the line
    // would miss [Display], and a write would then add a second section of that name.
    const std::string ini =
        "\xEF\xBB\xBF[Display]\r\nMode=fullscreen\r\nTitle=\xD0\xA1\xD1\x83\xD0\xBC\xD1\x80\xD0\xB0\xD0\xBA\r\n"
        "[Audio]\r\nVolume=70\r\n";
    write_file(dir / L"config.ini", ini);
    EXPECT_EQ(shown(L"Mode"), L"Fullscreen");
    cfg_set(setting(L"Mode"), L"windowed");
    std::string expected = ini;
    // The expected file is the original with 10 characters exchanged for the 8 of "windowed", so
    // the bytes of Title and the mark are compared too.
    expected.replace(expected.find("fullscreen"), 10, "windowed");
    EXPECT_EQ(config(), expected) << "the mark, the section and the UTF-8 text stay as they were";
    EXPECT_EQ(shown(L"Mode"), L"Windowed");
    EXPECT_EQ(shown(L"Volume"), L"70%");
}

TEST_F(settings_file, writing_a_setting_keeps_utf8_text_elsewhere_byte_for_byte)
{
    // what a double-byte ANSI code page used to damage: UTF-8 in other keys and comments
    const std::string ini =
        "; \xE8\xAE\xBE\xE7\xBD\xAE \xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0\n[Game]\nSaveName=\xE5\xAD\x98\xE6\xA1\xA3 1\n"
        "[Display]\nMode=windowed\nVSync=1\n";
    write_file(dir / L"config.ini", ini);
    cfg_set(setting(L"VSync"), L"0");
    cfg_set(setting(L"Volume"), L"50");
    // VSync is changed where it stands, while Volume needs a new [Audio] section at the end. The
    // added lines end in a bare \n because the rest of the file does.
    EXPECT_EQ(config(), std::string(ini).replace(ini.find("VSync=1"), 7, "VSync=0") + "[Audio]\nVolume=50\n");
    // The new bytes are staged in config.ini.new, which must be gone after a successful write.
    EXPECT_FALSE(file_exists(dir / L"config.ini.new"));
}

TEST_F(settings_file, a_utf16_config_ini_stays_utf16_when_a_setting_is_written)
{
    const std::string utf16 = utf16le_file("[Display]\r\nMode=fullscreen\r\n");
    write_file(dir / L"config.ini", utf16);
    cfg_set(setting(L"Mode"), L"windowed");
    // The value becomes two characters shorter, and the whole file is compared: one mark, and two
    // bytes for each character of the new value.
    const std::string expected = utf16le_file("[Display]\r\nMode=windowed\r\n");
    EXPECT_EQ(config(), expected);
}

TEST_F(settings_file, a_new_config_ini_is_plain_text)
{
    cfg_set(setting(L"ShowFps"), L"1");
    // A file made from nothing has no mark and uses \r\n, unlike an existing file, whose own
    // encoding and line ends are kept.
    EXPECT_EQ(config(), "[Interface]\r\nShowFps=1\r\n");
}

TEST_F(settings_file, a_read_only_config_ini_is_left_as_it_is)
{
    const std::string ini = "[Display]\r\nMode=windowed\r\n";
    write_file(dir / L"config.ini", ini);
    SetFileAttributesW((dir / L"config.ini").c_str(), FILE_ATTRIBUTE_READONLY);
    // The refusal has its own result, distinct from Saved::no, and neither the file nor the shown
    // value may change.
    EXPECT_EQ(cfg_set(setting(L"Mode"), L"fullscreen"), Saved::read_only);
    EXPECT_EQ(config(), ini);
    EXPECT_EQ(shown(L"Mode"), L"Windowed");
    EXPECT_FALSE(file_exists(dir / L"config.ini.new"));
    // Windows refuses to delete a read-only file, so the attribute comes off before the temporary
    // folder goes away.
    SetFileAttributesW((dir / L"config.ini").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(settings_file, a_config_ini_the_game_holds_open_is_still_written)
{
    write_file(dir / L"config.ini", "[Display]\r\nMode=windowed\r\n");
    // open as a program that allows others to read and write but not to replace the file
    HANDLE held = CreateFileW((dir / L"config.ini").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // The handle was opened without FILE_SHARE_DELETE, so renaming another file over config.ini
    // fails while it is held. The change has to reach the existing file by another way.
    cfg_set(setting(L"Mode"), L"fullscreen");
    CloseHandle(held);
    EXPECT_EQ(config(), "[Display]\r\nMode=fullscreen\r\n");
}

// ---- launcher.ini keeps every character ----

TEST_F(settings_file, a_new_launcher_ini_is_utf16_and_keeps_a_path_in_any_script)
{
    const std::wstring pkg =
        L"C:\\Users\\\u0414\u043c\u0438\u0442\u0440\u0438\u0439\\\u30c0\u30a6\u30f3\u30ed\u30fc\u30c9"
        L"\\\U0001F3AE Duskmarrow.pkg";
    // The path mixes Cyrillic, Katakana and an emoji beyond U+FFFF, which takes two UTF-16 units.
    // No single ANSI code page holds them all, so only a Unicode file can give the path back
    // intact.
    write_package_path(pkg);
    EXPECT_EQ(read_package_path(), pkg);
    std::string bytes = read_file(g_ini);
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    EXPECT_NE(bytes.find(utf16_bytes(pkg)), std::string::npos);
}

TEST_F(settings_file, an_old_launcher_ini_without_the_mark_becomes_utf16_once_with_its_text)
{
    // This file has plain bytes and no mark. The conversion happens at the first write and must
    // carry along the comment and the unrelated [Window] section.
    write_file(g_ini, "; kept\r\n[Paths]\r\nPackage=D:\\old.pkg\r\n[Window]\r\nPlace=1,2\r\n");
    EXPECT_EQ(read_package_path(), L"D:\\old.pkg");
    EXPECT_EQ(read_file(g_ini).substr(0, 2), "; ") << "reading never rewrites it";
    const std::wstring pkg = L"E:\\\u0418\u0433\u0440\u044b\\\u5915\u66ae\u308c \U0001F600.pkg";
    write_package_path(pkg);
    EXPECT_EQ(read_package_path(), pkg);
    std::string bytes = read_file(g_ini);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    for (const wchar_t* kept : {L"; kept", L"[Window]", L"Place=1,2"})
        EXPECT_NE(bytes.find(utf16_bytes(kept)), std::string::npos) << narrow(kept);
    // The old path must be replaced, not left beside the new one.
    EXPECT_EQ(bytes.find(utf16_bytes(L"D:\\old.pkg")), std::string::npos);
    EXPECT_FALSE(file_exists(g_ini + L".new"));

    // once UTF-16LE it is left to the profile functions
    write_package_path(L"F:\\next.pkg");
    EXPECT_EQ(read_package_path(), L"F:\\next.pkg");
    // The search spans the section line and its key, so a second write that separated or dropped
    // them would fail.
    EXPECT_NE(read_file(g_ini).find(utf16_bytes(L"[Window]\r\nPlace=1,2")), std::string::npos);
}

// ---- config.ini as a link, the line rules of the profile functions, its bound ----

TEST_F(settings_file, a_config_ini_that_is_a_symbolic_link_is_changed_at_its_target_and_stays_a_link)
{
    std::wstring target = dir / L"elsewhere\\real.ini";
    write_file(target, "[Display]\r\nMode=windowed\r\n");
    // Making symbolic links can need a privilege or developer mode on Windows, so a refusal skips
    // the test instead of failing it.
    if (!make_link(dir / L"config.ini", target, false)) GTEST_SKIP() << "this system cannot make file links";
    EXPECT_EQ(cfg_set(setting(L"Mode"), L"fullscreen"), Saved::yes);
    EXPECT_EQ(read_file(target), "[Display]\r\nMode=fullscreen\r\n") << "the target has the change";
    EXPECT_FALSE(file_exists(target + L".new"));
    // Had the write put an ordinary file in place of the link, config.ini would still say
    // fullscreen after this change to the target.
    write_file(target, "[Display]\r\nMode=windowed\r\n");
    EXPECT_EQ(shown(L"Mode"), L"Windowed") << "config.ini still leads to the target";
}

TEST_F(settings_file, a_config_ini_with_a_second_hard_link_is_written_in_place_so_both_names_change)
{
    write_file(dir / L"config.ini", "[Display]\r\nMode=windowed\r\n");
    ASSERT_TRUE(CreateHardLinkW((dir / L"game-settings.ini").c_str(), (dir / L"config.ini").c_str(), nullptr));
    EXPECT_EQ(cfg_set(setting(L"Mode"), L"fullscreen"), Saved::yes);
    EXPECT_EQ(read_file(dir / L"game-settings.ini"), "[Display]\r\nMode=fullscreen\r\n");
    // Changing the file through its other name shows whether the two are still joined. Staging and
    // renaming would have left game-settings.ini with the old file.
    write_file(dir / L"game-settings.ini", "[Display]\r\nMode=windowed\r\n");  // in place, as the game might
    EXPECT_EQ(shown(L"Mode"), L"Windowed") << "still one file under two names";
}

TEST_F(settings_file, a_lone_cr_ends_a_line_and_blanks_inside_the_brackets_are_not_the_sections_name)
{
    const struct {
        const char* before;
        const char* after;  // once Mode is set to windowed
    } files[] = {
        {"[Display]\rMode=fullscreen\rVSync=0\r", "[Display]\rMode=windowed\rVSync=0\r"},
        {"[ Display ]\r\nMode=fullscreen\r\n", "[ Display ]\r\nMode=windowed\r\n"},
        {"[ Display ]\rVSync=0\r", "[ Display ]\rVSync=0\rMode=windowed\r"},
    };
    for (const auto& f : files) {
        write_file(dir / L"config.ini", f.before);
        // The expected text is derived from the row: a file without Mode shows the default
        // Windowed, and one without VSync shows On. The third row has no Mode, so the write must
        // add it inside the existing section, ending in the file's own \r.
        EXPECT_EQ(shown(L"Mode"), std::string(f.before).find("Mode") == std::string::npos ? L"Windowed" : L"Fullscreen")
            << f.before;
        EXPECT_EQ(shown(L"VSync"), std::string(f.before).find("VSync=0") == std::string::npos ? L"On" : L"Off")
            << f.before;
        EXPECT_EQ(cfg_set(setting(L"Mode"), L"windowed"), Saved::yes);
        EXPECT_EQ(config(), f.after) << "no second key or section";
    }
}

TEST_F(settings_file, a_config_ini_over_1_mib_is_no_settings_file_the_defaults_show_and_it_is_left_alone)
{
    std::string head = "[Display]\r\nMode=fullscreen\r\n; ";
    // The filler is part of a comment line, so Mode stays readable. Subtracting the head and the 2
    // bytes of the closing \r\n makes the total exactly kMaxIniBytes.
    std::string at_bound = head + std::string((size_t)kMaxIniBytes - head.size() - 2, 'x') + "\r\n";
    ASSERT_EQ(at_bound.size(), (size_t)kMaxIniBytes);
    write_file(dir / L"config.ini", at_bound);
    EXPECT_EQ(shown(L"Mode"), L"Fullscreen") << "1 MiB itself is still read";
    // One byte more crosses the bound. The same Mode line is then ignored, and a write is refused
    // instead of cutting the file short.
    std::string over = at_bound + "x";
    write_file(dir / L"config.ini", over);
    EXPECT_EQ(shown(L"Mode"), L"Windowed");
    EXPECT_EQ(cfg_set(setting(L"Mode"), L"fullscreen"), Saved::too_large);
    EXPECT_EQ(config(), over);
}

TEST_F(settings_file, a_write_the_folder_refuses_is_reported_and_the_files_keep_what_they_held)
{
    write_file(dir / L"config.ini", "[Display]\r\nMode=windowed\r\n");
    // A folder already has the staging name, so no file can be created there. The result is
    // Saved::no because config.ini itself is not read-only.
    make_dirs(dir / L"config.ini.new");  // where the new bytes would be staged: nothing can be made there
    EXPECT_EQ(cfg_set(setting(L"Mode"), L"fullscreen"), Saved::no);
    EXPECT_EQ(config(), "[Display]\r\nMode=windowed\r\n");
    EXPECT_EQ(shown(L"Mode"), L"Windowed");

    write_package_path(L"C:\\kept.pkg");
    g_ini = dir / L"missing folder\\launcher.ini";  // as a folder the launcher may not write to
    EXPECT_EQ(write_package_path(L"C:\\new.pkg"), Saved::no);
    EXPECT_EQ(read_package_path(), L"") << "nothing was stored there";
    // Puts g_ini back on the real launcher.ini, which must still hold the path stored before the
    // failed write.
    use_root(dir.path());
    EXPECT_EQ(read_package_path(), L"C:\\kept.pkg");
}
