// The settings table against real config.ini and launcher.ini files.
#include "settings/settings.h"
#include "shell/shell.h"
#include "support.h"
#include <gtest/gtest.h>

class settings_file : public ::testing::Test {
protected:
    void SetUp() override
    {
        use_root(dir.path());
        build_settings();
    }
    std::wstring shown(int i) { return g_settings[i].choices[setting_index(g_settings[i])].second; }
    std::string config() { return read_file(dir / L"config.ini"); }
    TempDir dir;
};

TEST_F(settings_file, without_config_ini_every_setting_shows_its_default)
{
    const wchar_t* expected[] = {L"Windowed", L"Keep the game's shape", L"1280 x 720", L"100%",
                                 L"1920 x 1080 (Full HD)", L"On", L"Off", L"No"};
    ASSERT_EQ(g_settings.size(), 8u);
    for (int i = 0; i < 8; i++) EXPECT_EQ(shown(i), expected[i]) << i;
    EXPECT_FALSE(file_exists(dir / L"config.ini")) << "reading never writes defaults";
}

TEST_F(settings_file, the_table_holds_the_game_keys_and_the_volume_steps)
{
    const wchar_t* keys[][2] = {{L"Display", L"Mode"},       {L"Display", L"Aspect"},  {L"Display", L"WindowSize"},
                                {L"Audio", L"Volume"},       {L"Display", L"Resolution"}, {L"Display", L"VSync"},
                                {L"Interface", L"ShowFps"}, {L"Interface", L"EscQuits"}};
    for (int i = 0; i < 8; i++) {
        EXPECT_STREQ(g_settings[i].section, keys[i][0]);
        EXPECT_STREQ(g_settings[i].key, keys[i][1]);
    }
    const Setting& volume = g_settings[3];
    ASSERT_EQ(volume.choices.size(), 11u);
    EXPECT_EQ(volume.choices.front(), std::make_pair(std::wstring(L"100"), std::wstring(L"100%")));
    EXPECT_EQ(volume.choices[5], std::make_pair(std::wstring(L"50"), std::wstring(L"50%")));
    EXPECT_EQ(volume.choices.back(), std::make_pair(std::wstring(L"0"), std::wstring(L"0%")));
    // VSync lists On first, Show FPS lists Off first
    EXPECT_EQ(g_settings[5].choices[0].second, L"On");
    EXPECT_EQ(g_settings[6].choices[0].second, L"Off");
    int restart = 0;
    for (const Setting& s : g_settings) restart += s.restart;
    EXPECT_EQ(restart, 2);
    EXPECT_TRUE(g_settings[4].restart && g_settings[5].restart);
}

TEST_F(settings_file, stored_values_are_matched_without_case_and_unknown_ones_leave_the_file_alone)
{
    const std::string ini = "[Display]\r\nMode=FULLSCREEN\r\nWindowSize=\r\n[Audio]\r\nVolume=75\r\n";
    write_file(dir / L"config.ini", ini);
    EXPECT_EQ(shown(0), L"Fullscreen");
    EXPECT_EQ(shown(2), L"1280 x 720") << "an empty value counts as the default";
    EXPECT_EQ(shown(3), L"100%") << "75 is no choice, so the default's choice counts";
    EXPECT_EQ(config(), ini);
}

TEST_F(settings_file, choosing_a_value_writes_only_that_key)
{
    const std::string ini =
        "; the game's own settings\r\n[Display]\r\nMode=windowed\r\nGamma=2.2\r\n[Audio]\r\nVolume=80\r\n"
        "[Game]\r\nLanguage=fr\r\n";
    write_file(dir / L"config.ini", ini);
    cfg_set(g_settings[3], L"40");
    std::string after = config();
    std::string expected = ini;
    expected.replace(expected.find("Volume=80"), 9, "Volume=40");
    EXPECT_EQ(after, expected);
    EXPECT_EQ(shown(3), L"40%");

    cfg_set(g_settings[7], L"1");  // a section that does not exist yet is added
    EXPECT_NE(config().find("[Interface]"), std::string::npos);
    EXPECT_EQ(shown(7), L"Yes");
    EXPECT_EQ(config().find(expected), 0u) << "everything else stays as it was";
}

TEST_F(settings_file, a_value_longer_than_127_units_is_compared_in_its_first_127_only)
{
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
    EXPECT_EQ(choice_index_of(s, L"C"), 2);
    EXPECT_EQ(choice_index_of(s, L"zzz"), 1);
    s.def = L"B";  // the default is matched exactly, not without case
    EXPECT_EQ(choice_index_of(s, L"zzz"), 0);
}

TEST_F(settings_file, the_package_path_lives_in_launcher_ini)
{
    EXPECT_EQ(read_package_path(), L"");
    std::wstring pkg = L"D:\\My Games\\Duskmarrow (USA) NPUB97531.pkg";
    write_package_path(pkg);
    EXPECT_EQ(read_package_path(), pkg);
    EXPECT_FALSE(file_exists(dir / L"config.ini"));
    EXPECT_NE(read_file(g_ini).find("[Paths]"), std::string::npos);
}

// Files that are not what they should be: the defaults count and nothing is rewritten.
TEST_F(settings_file, junk_files_give_the_defaults_and_stay_untouched)
{
    std::string junk;
    for (int i = 0; i < 70000; i++) junk += (char)((i * 7919 + 13) % 256);
    std::string long_lines = "[Display]\r\n" + std::string(100000, 'k') + "=fullscreen\r\nMode" +
                             std::string(50000, ' ') + "\r\n[" + std::string(70000, 'S') + "]\r\n";
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("\xA0\xA1garbage\x01\x02[\x7f\r\n=\r\n")) utf16 += std::string{c, '\0'};
    const std::string files[] = {junk, long_lines, utf16, std::string(1, '\0')};
    for (const std::string& content : files) {
        write_file(dir / L"config.ini", content);
        write_file(g_ini, content);
        for (int i = 0; i < 8; i++) {
            int idx = setting_index(g_settings[i]);
            EXPECT_EQ(g_settings[i].choices[idx].first, g_settings[i].def) << i;
        }
        EXPECT_TRUE(read_package_path().size() < 2048);
        EXPECT_EQ(config(), content);
        EXPECT_EQ(read_file(g_ini), content);
    }
}

TEST_F(settings_file, a_utf16_config_ini_with_a_byte_order_mark_is_read)
{
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("[Display]\r\nMode=fullscreen\r\n")) utf16 += std::string{c, '\0'};
    write_file(dir / L"config.ini", utf16);
    EXPECT_EQ(shown(0), L"Fullscreen");
    EXPECT_EQ(shown(1), L"Keep the game's shape");
    EXPECT_EQ(config(), utf16);
}
