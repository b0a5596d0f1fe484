// The table of texts: every language has every entry with English's placeholders and plural
// forms; the plural rules and the figures per language; which language the launcher speaks,
// from Windows' list or the Language item and launcher.ini; and no text the player reads
// written in the code outside the table.
#include "support.h"
#include "menu/catalogue.h"
#include "menu/model.h"
#include "menu/navigation.h"
#include "settings/settings.h"
#include "shell/amounts.h"
#include "shell/shell.h"
#include "texts/language.h"
#include "texts/numbers.h"
#include "texts/texts.h"
#include "install/install.h"
#include "install/package_search.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <regex>
#include <set>

// Collects the names between braces in a multiset, so that a repeated placeholder counts twice
// while the order is free: a translation may turn "{a} of {b}" round, but it may not drop or
// double either.
static std::multiset<std::wstring> placeholders_of(const std::wstring& text)
{
    std::multiset<std::wstring> names;
    // The search goes on one character past the last opening brace, not past its closing one, so a
    // brace inside another pair is read as well: "{a{b}" gives "a{b" and "b".
    for (size_t open = text.find(L'{'); open != std::wstring::npos; open = text.find(L'{', open + 1)) {
        size_t close = text.find(L'}', open);
        // An opening brace without a closing one adds no name; without the check the length of the
        // substring would be worked out from npos.
        if (close != std::wstring::npos) names.insert(text.substr(open + 1, close - open - 1));
    }
    return names;
}

// --- the table ---

TEST(text_table, every_language_has_every_entry_once_with_englishs_placeholders_and_forms)
{
    // what stays as it is in every language: keys, the package's code, names on disk
    static const wchar_t* const kKept[] = {L"Esc / B", L"Enter / A", L"NPUB97531", L"save-backups", L"install.log"};
    // The loop starts at 1 because English is the measure here: the last check wants a language's
    // own name to differ from English's, which English compared with itself could not meet.
    for (size_t l = 1; l < kLanguageCount; l++) {
        const Language& lang = *kLanguages[l];
        std::map<Text, int> seen;
        // The entries are counted over the language's own array. Looking up an entry that is not
        // there gives 0, so one comparison with 1 catches both a missing entry and one written
        // twice.
        for (size_t i = 0; i < lang.count; i++) seen[lang.texts[i].entry]++;
        for (size_t i = 0; i < kTextCount; i++) {
            Text t = (Text)i;
            std::string where = narrow(lang.code) + " " + entry_name(t);
            // An assertion rather than an expectation: the comparisons below read this entry's
            // text, so the test stops at the first entry that is missing or doubled.
            ASSERT_EQ(seen[t], 1) << where << ": missing or twice";
            const std::wstring english = english_text(t), text = text_in(lang, t);
            // An entry counts as a plural one when English gives it more than one form. Only then
            // does the language owe as many forms as its rule has: a rule that picks among forms
            // 0, 1 and 2, as the Polish one does, needs three, while an entry with a single
            // English form must have a single one here too.
            std::vector<std::wstring> english_forms = forms_of(english), forms = forms_of(text);
            bool counted = english_forms.size() > 1;
            EXPECT_EQ(forms.size(), counted ? (size_t)plural_forms(lang.plural) : 1u) << where << ": plural forms";
            for (const std::wstring& form : forms) {
                EXPECT_FALSE(form.empty()) << where;
                // Each form is held against English's first form, so a singular that spells out
                // its number in words and leaves the placeholder away fails as well.
                EXPECT_EQ(placeholders_of(form), placeholders_of(english_forms[0])) << where << ": placeholders";
            }
            // A kept string is asked of the translation only where the English entry contains it,
            // so the list can hold strings that concern just a few entries.
            for (const wchar_t* kept : kKept) {
                if (english.find(kept) != std::wstring::npos) {
                    EXPECT_NE(text.find(kept), std::wstring::npos) << where << " keeps " << narrow(kept);
                }
            }
        }
        EXPECT_NE(text_in(lang, Text::language_name), text_in(english(), Text::language_name)) << "its own name";
    }
}

// Filling is a single pass over the text: values are inserted as they are, and a brace that
// matches no given name is copied through.
TEST(text_table, placeholders_are_filled_by_name_and_unknown_ones_stay)
{
    // The value of b is itself "{a}". Had the result been searched again, it would have become x;
    // it stays as written, while both real uses of {a} are replaced.
    EXPECT_EQ(fill(L"{a} and {b}, {a}", {{L"a", L"x"}, {L"b", L"{a}"}}), L"x and {a}, x")
        << "a value is not filled again";
    // Neither a name without a value nor a lone opening brace at the end of the text is dropped or
    // taken for an error.
    EXPECT_EQ(fill(L"{c} {", {{L"a", L"x"}}), L"{c} {");
    // The language is state shared by the whole process, so the test sets English again at its
    // end; otherwise the tests after it would compare English texts with German ones.
    use_language(*language_of_code(L"de"));
    EXPECT_EQ(tr(Text::offer_title, {{L"tag", L"v0.0.8"}}), L"Auf v0.0.8 aktualisieren?");
    use_language(english());
}

// --- plural forms ---

TEST(plural_forms, each_rule_picks_its_form)
{
    // The form is the zero-based place among the forms of an entry, so 0 is the one written first
    // in the table.
    struct Case {
        Plural rule;
        uint64_t n;
        int form;
    };
    // The numbers sit where the rules part. Polish gives form 1 to 22 but form 2 to 12 and 112,
    // because the last two digits decide before the last one, and 21 gets form 2 since only 1
    // itself is singular. Russian treats 21 and 101 as 1, but not 11 or 111. Under one_upto_one, 0
    // shares the form of 1, which one_other gives to 1 alone.
    static const Case kCases[] = {
        {Plural::one_other, 0, 1},    {Plural::one_other, 1, 0},    {Plural::one_other, 2, 1},
        {Plural::one_upto_one, 0, 0}, {Plural::one_upto_one, 1, 0}, {Plural::one_upto_one, 2, 1},
        {Plural::polish, 1, 0},       {Plural::polish, 2, 1},       {Plural::polish, 4, 1},
        {Plural::polish, 5, 2},       {Plural::polish, 12, 2},      {Plural::polish, 21, 2},
        {Plural::polish, 22, 1},      {Plural::polish, 112, 2},     {Plural::polish, 0, 2},
        {Plural::russian, 1, 0},      {Plural::russian, 11, 2},     {Plural::russian, 21, 0},
        {Plural::russian, 101, 0},    {Plural::russian, 111, 2},    {Plural::russian, 3, 1},
        {Plural::russian, 13, 2},     {Plural::russian, 24, 1},     {Plural::russian, 0, 2},
        {Plural::one_form, 1, 0},     {Plural::one_form, 7, 0},
    };
    for (const Case& c : kCases) EXPECT_EQ(plural_form(c.rule, c.n), c.form) << (int)c.rule << " " << c.n;
}

// Checks the whole way from a figure to a sentence: seconds become minutes, the minutes pick the
// plural form, and the form brings its own verb and noun.
TEST(plural_forms, time_left_and_counts_read_right_in_each_language)
{
    struct Case {
        const wchar_t* language;
        double seconds;
        const wchar_t* text;
    };
    // 90 seconds are one and a half minutes and read as 2, while 30 seconds get the "under 2
    // minutes" wording. The Polish and Russian rows change verb and noun together: 1320 seconds
    // are 22 minutes and take the form of 2, 720 are 12 and take the form of 5, and 1260 are 21,
    // which is singular in Russian.
    static const Case kCases[] = {
        {L"en", 90, L"about 2 minutes left"},         {L"en", 30, L"under 2 minutes left"},
        {L"fr", 300, L"environ 5 minutes restantes"}, {L"pl", 120, L"zostały ok. 2 minuty"},
        {L"pl", 300, L"zostało ok. 5 minut"},         {L"pl", 1320, L"zostały ok. 22 minuty"},
        {L"pl", 720, L"zostało ok. 12 minut"},        {L"ru", 120, L"осталось примерно 2 минуты"},
        {L"ru", 300, L"осталось примерно 5 минут"},   {L"ru", 1260, L"осталась примерно 21 минута"},
        {L"ru", 660, L"осталось примерно 11 минут"},  {L"ja", 300, L"残り約5分"},
    };
    for (const Case& c : kCases) {
        use_language(*language_of_code(c.language));
        EXPECT_EQ(time_left_text(c.seconds), c.text) << narrow(c.language) << " " << c.seconds;
    }
    // The three sizes take the three Russian forms. 11 ends in 1 but belongs with the many, so a
    // rule that looked at the last digit alone would fail on it.
    use_language(*language_of_code(L"ru"));
    EXPECT_EQ(size_text(1), L"1 байт");
    EXPECT_EQ(size_text(3), L"3 байта");
    EXPECT_EQ(size_text(11), L"11 байт");
    use_language(english());
    EXPECT_EQ(size_text(1), L"1 byte");
    EXPECT_EQ(size_text(512), L"512 bytes");
}

// --- figures ---

static std::wstring locale_text(const wchar_t* locale, LCTYPE what)
{
    // The buffer starts zeroed, so a locale the system does not know gives an empty string instead
    // of whatever was on the stack.
    wchar_t buf[16] = {};
    GetLocaleInfoEx(locale, what, buf, 16);
    return buf;
}

// Runs the same three figures through every language of the table, since the decimal sign, the
// unit's name and the space before the unit or the percent sign change independently of each
// other.
TEST(figures, sizes_rates_and_percentages_as_each_language_writes_them)
{
    struct Case {
        const wchar_t* language;
        const wchar_t* gigabytes;  // 4.1 GB
        const wchar_t* megabytes;  // 1023 MB: four digits stay whole
        const wchar_t* percent;    // 50%
    };
    // The no-break space before the percent sign is written as an escape, because in the source it
    // could not be told from an ordinary space. Korean sets no space before the unit, and French
    // and Russian have unit names of their own.
    static const Case kCases[] = {
        {L"en", L"4.1 GB", L"1023 MB", L"50%"},       {L"fr", L"4,1 Go", L"1023 Mo", L"50\u00A0%"},
        {L"de", L"4,1 GB", L"1023 MB", L"50\u00A0%"}, {L"es", L"4,1 GB", L"1023 MB", L"50\u00A0%"},
        {L"it", L"4,1 GB", L"1023 MB", L"50%"},       {L"pt-BR", L"4,1 GB", L"1023 MB", L"50%"},
        {L"pl", L"4,1 GB", L"1023 MB", L"50%"},       {L"ru", L"4,1 ГБ", L"1023 МБ", L"50\u00A0%"},
        {L"ja", L"4.1 GB", L"1023 MB", L"50%"},       {L"ko", L"4.1GB", L"1023MB", L"50%"},
        {L"zh-CN", L"4.1 GB", L"1023 MB", L"50%"},
    };
    for (const Case& c : kCases) {
        use_language(*language_of_code(c.language));
        // The labels of the choices are made when the settings are built, so they have to be built
        // again after the language changes; without it the percentage would still be in the
        // language of the round before.
        build_settings();
        // Units count in powers of 1024: 1073741824 is 1024 to the third and 1048576 is 1024
        // squared. 1023 MB is the last whole figure before the next unit would begin.
        EXPECT_EQ(bytes_text(4.1 * 1073741824.0), c.gigabytes) << narrow(c.language);
        EXPECT_EQ(bytes_text(1023.0 * 1048576.0), c.megabytes) << narrow(c.language);
        EXPECT_EQ(setting(L"Volume").choices[5].second, c.percent) << narrow(c.language);
    }
    // English comes back first and the settings are built after it; in the other order the choices
    // would keep the last language's labels for later tests.
    use_language(english());
    build_settings();
}

TEST(figures, digit_groups_come_from_the_locale_from_five_digits_on)
{
    // the group sign differs between Windows versions (fr-FR has used U+00A0 and U+202F):
    // the expected one is the system's own
    for (const wchar_t* locale : {L"en-US", L"fr-FR", L"de-DE", L"ru-RU", L"ja-JP"}) {
        // Both signs are read from the system under test, so the expected strings below follow
        // whatever this Windows version or Wine uses for the locale.
        std::wstring sep = locale_text(locale, LOCALE_STHOUSAND), dec = locale_text(locale, LOCALE_SDECIMAL);
        // Four digits get no group sign, even in locales whose own formatting would put one there;
        // the next line shows the first length that does.
        EXPECT_EQ(decimal_text(9999, 0, locale), L"9999") << narrow(locale);
        EXPECT_EQ(decimal_text(12345, 0, locale), L"12" + sep + L"345") << narrow(locale);
        // Grouping and rounding together: .26 rounded to one decimal is .3, and the seven digits
        // make the groups 1, 234 and 567.
        EXPECT_EQ(decimal_text(1234567.26, 1, locale), L"1" + sep + L"234" + sep + L"567" + dec + L"3")
            << narrow(locale);
        // past 10^15 the digits are written whole: Wine's formatting ends the process on such figures
        EXPECT_EQ(decimal_text(1e20, 1, locale), L"100000000000000000000" + dec + L"0") << narrow(locale);
    }
}

// The locale decides between a 12-hour and a 24-hour clock and whether the hour has a leading
// zero, so the tests pass it in instead of depending on the machine's setting.
TEST(figures, a_time_of_day_as_the_locale_writes_it)
{
    struct Case {
        const wchar_t* locale;
        unsigned hour, minute;
        const wchar_t* text;
    };
    // Midnight is the case that goes wrong most easily on a 12-hour clock: hour 0 must read 12
    // with AM. Japanese writes 9:30 without a leading zero where French writes 07:05.
    static const Case kCases[] = {
        {L"en-US", 17, 5, L"5:05 PM"}, {L"en-US", 0, 0, L"12:00 AM"}, {L"de-DE", 17, 5, L"17:05"},
        {L"ja-JP", 9, 30, L"9:30"},    {L"fr-FR", 7, 5, L"07:05"},
        {L"xx-NONE", 7, 5, L"07:05"},  // a locale the system lacks: the plain 24-hour form
    };
    for (const Case& c : kCases)
        EXPECT_EQ(clock_text(c.hour, c.minute, c.locale), c.text) << narrow(c.locale) << " " << c.hour << ":" << c.minute;
}

// The first argument is the locale of the launcher's language, the second the player's own. The
// player's wins when the language part is the same, so a Canadian reading French keeps Canadian
// figures, while a German locale does not put its signs into French text.
TEST(figures, a_player_of_the_language_keeps_their_own_locale)
{
    EXPECT_EQ(number_locale(L"fr-FR", L"fr-CA"), L"fr-CA");
    EXPECT_EQ(number_locale(L"fr-FR", L"de-DE"), L"fr-FR");
    // The comparison looks at the language alone: the launcher's Portuguese is Brazilian, yet a
    // player from Portugal keeps the figures of Portugal.
    EXPECT_EQ(number_locale(L"pt-BR", L"pt-PT"), L"pt-PT");
    // With no locale known for the player, the language's own is used.
    EXPECT_EQ(number_locale(L"en-US", L""), L"en-US");
}

// --- which language ---

TEST(which_language, the_first_preferred_language_the_launcher_has_else_english)
{
    // The list is in the player's order of preference, the most wanted first, and the expected
    // result is the launcher's own code for the language.
    struct Case {
        std::vector<std::wstring> preferred;
        const wchar_t* chosen;
    };
    // The list is walked in order and the first language the launcher has wins, so Swedish is
    // passed over for the French behind it. The region is ignored except for Chinese: zh-TW and
    // zh-Hant are Traditional and must not get the Simplified text, so the next preference is
    // taken, while plain zh, zh-SG and zh-Hans go to zh-CN. "RU" shows that case does not count.
    const Case cases[] = {
        {{L"de-AT", L"en-US"}, L"de"},
        {{L"sv-SE", L"fr-CA"}, L"fr"},
        {{L"pt-PT"}, L"pt-BR"},
        {{L"zh-TW", L"ja-JP"}, L"ja"},
        {{L"zh-Hant-HK", L"ko-KR"}, L"ko"},
        {{L"zh-Hans-CN"}, L"zh-CN"},
        {{L"zh-SG"}, L"zh-CN"},
        {{L"zh"}, L"zh-CN"},
        {{L"RU"}, L"ru"},
        {{L"sv-SE", L"nb-NO"}, L"en"},
        {{}, L"en"},
    };
    // The label takes the first preference only when there is one, because one of the rows has an
    // empty list and indexing it would be undefined.
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(chosen_language(L"", c.preferred).code), c.chosen)
            << narrow(c.preferred.empty() ? L"" : c.preferred[0]);
    EXPECT_EQ(std::wstring(chosen_language(L"ru", {L"de-DE"}).code), L"ru") << "the player's choice first";
    // The stored choice is matched without regard to case, and the result is the code as the table
    // spells it, not as it was typed.
    EXPECT_EQ(std::wstring(chosen_language(L"PT-br", {L"de-DE"}).code), L"pt-BR");
    EXPECT_EQ(std::wstring(chosen_language(L"xx", {L"de-DE"}).code), L"de") << "an unknown choice counts as none";
}

// Drives the Language item as a player would, by keys in a menu built over an empty temporary
// folder, so launcher.ini starts out missing and the tests can tell which file a choice was
// written to.
class language_item : public ::testing::Test {
  protected:
    TempDir dir;
    void SetUp() override { start_menu_in(dir.path()); }
    void TearDown() override { reset_launcher_state(); }
    // Expects the selection to stand on System > Language already. It finds the row by the text on
    // screen, so the caller must use the wording of the language being spoken at that moment. A
    // failed assertion leaves this helper only, and the test goes on to its own checks.
    void choose(const std::wstring& own_name)
    {
        on_key(Key::Select);  // on System > Language
        ASSERT_EQ(g_mode, Mode::Choice);
        const Setting* s = choice_setting();
        // The pointers are compared, so it is the language setting itself that is open and not
        // another one with similar choices.
        ASSERT_EQ(s, &g_language_setting);
        int row = -1;
        for (size_t i = 0; i < s->choices.size(); i++)
            if (s->choices[i].second == own_name) row = (int)i;
        ASSERT_GE(row, 0) << narrow(own_name);
        // The row is set directly instead of by pressing Down, so the helper does not depend on
        // where the list opens; the second Select then confirms it as a player would.
        g_choice_sel = row;
        on_key(Key::Select);
    }
};

TEST_F(language_item, a_choice_is_kept_in_launcher_ini_and_shows_at_once_where_the_player_was)
{
    // The place in the menu is kept as numbers, which stay valid when the labels change language;
    // the checks below read the new labels through the same two indices.
    g_cat = category_index(L"System");
    g_cats[g_cat].sel = item_index(L"System", L"Language");
    std::vector<std::wstring> rows;
    // The list is opened once just to read its rows and is left with Back, which must choose
    // nothing.
    on_key(Key::Select);
    for (const auto& c : choice_setting()->choices) rows.push_back(c.second);
    on_key(Key::Back);
    // One row more than there are languages: the first one leaves the choice to Windows.
    EXPECT_EQ(rows.size(), kLanguageCount + 1);
    EXPECT_EQ(rows[0], L"Same as Windows");
    EXPECT_NE(std::find(rows.begin(), rows.end(), L"日本語"), rows.end()) << "each language by its own name";

    choose(L"Русский");
    EXPECT_EQ(g_mode, Mode::Menu);
    EXPECT_EQ(std::wstring(current_language().code), L"ru");
    EXPECT_EQ(g_cats[g_cat].label, L"Система") << "the menu speaks it at once, on the same category";
    EXPECT_EQ(g_cats[g_cat].items[g_cats[g_cat].sel].label, L"Язык") << "and the same item";
    EXPECT_STREQ(g_settings[0].label, L"Экран");
    wchar_t stored[32] = {};
    // The file is read with the system's own call and not through the launcher, so the check sees
    // what is really on disk.
    GetPrivateProfileStringW(L"Interface", L"Language", L"", stored, 32, g_ini.c_str());
    EXPECT_STREQ(stored, L"ru");
    EXPECT_FALSE(file_exists(config_path())) << "never the game's config.ini";
    EXPECT_EQ(std::wstring(chosen_language().code), L"ru") << "the next start reads it";

    // The label is Russian because the menu has been speaking Russian since the last choice.
    choose(L"Как в Windows");
    stored[0] = 0;
    // The default is returned when the key is missing, so "(none)" tells a removed key from one
    // that was left behind with an empty value.
    GetPrivateProfileStringW(L"Interface", L"Language", L"(none)", stored, 32, g_ini.c_str());
    EXPECT_STREQ(stored, L"(none)") << "Same as Windows removes the key";
    EXPECT_FALSE(file_exists(config_path()));
}

TEST_F(language_item, a_config_ini_with_an_interface_section_is_left_as_it_was)
{
    // The game's file has a section of the same name as the one the language is stored under, so a
    // write that went to the wrong file would show as an added line here.
    write_file(config_path(), "[Interface]\r\nShowFps=1\r\n");
    g_cat = category_index(L"System");
    g_cats[g_cat].sel = item_index(L"System", L"Language");
    choose(L"Deutsch");
    // The whole file is compared, line ends included, so even a rewrite that kept the values would
    // be noticed if it changed the form.
    EXPECT_EQ(read_file(config_path()), "[Interface]\r\nShowFps=1\r\n");
    // "System" is the same word in German, so the line after it proves the switch with a label
    // that does differ.
    EXPECT_EQ(g_cats[g_cat].label, L"System");
    EXPECT_EQ(g_cats[category_index(L"Spiel")].items[0].label, L"Spielen");
}

// --- no player's text outside the table ---

// Wide literals with a word in them that are not the player's: what a literal there names.
static const struct {
    // A path with forward slashes, the form the test brings the listed files to before comparing.
    // A file may appear more than once, as settings/settings.cpp does, and the literals of all its
    // rows count.
    const char* file;  // under launcher/
    // Written for the reader of the table; the test compares the file and the literals.
    const char* what;
    // Literals are given as the source spells them, before escapes are resolved. The source text
    // \"build\" therefore appears here with its backslashes and quotes escaped once more. A
    // literal must match as a whole; a part of one does not count.
    std::vector<std::wstring> literals;
} kNotForThePlayer[] = {
    {"game/game.h", "the game's window class", {L"cellforge_d3d12"}},
    {"install/flow.cpp", "file patterns", {L"*.pkg", L"*.zip;*.pkg"}},
    {"install/installed.cpp", "the build mark in install_state.json", {L"\\\"build\\\""}},
    {"install/package_search.cpp",
     "folders, DLLs and variables of the system, a test seam, the suffixes of downloads in progress",
     {L"Downloads", L"Desktop", L"ntdll.dll", L"kernel32.dll", L"WINEHOMEDIR", L"HOME", L"DUSK_SLOW_LOOKUPS", L".part",
      L".crdownload", L".download"}},
    {"install/protocol.cpp",
     "the installer's output protocol",
     {L"%d %d %63ls %n", L"0123456789.eE+-", L" %n%lf%n %n%lf%n", L"@step ", L"@progress ", L"@error "}},
    {"install/runner.cpp", "the installer's switches", {L"--pkg=", L"--dlc="}},
    {"menu/catalogue.cpp", "the shell's verb and the web scheme", {L"open", L"https://"}},
    {"render/frame.cpp", "the game's and the build's names", {L"Duskmarrow", L"Cellforge "}},
    {"render/resources.cpp", "font families", {L"Segoe UI", L"Segoe MDL2 Assets", L"Consolas"}},
    {"settings/settings.cpp",
     "INI sections, keys and stored values, a side file",
     {L"Display", L"Mode", L"windowed", L"fullscreen", L"Aspect", L"keep", L"stretch", L"WindowSize", L"Audio",
      L"Volume", L"Resolution", L"VSync", L"Interface", L"ShowFps", L"EscQuits", L".new", L"Paths", L"Package"}},
    {"settings/settings.cpp",
     "the log's steps of a write that failed",
     {L" not saved: ", L"opening", L"writing", L"read-only:", L"a folder:", L"making", L"renaming over the old file",
      L"reading back", L"reading", L"larger than 1 MB:", L"no INI text for its value:"}},
    {"settings/settings.h", "launcher.ini's section and key", {L"Interface", L"Language"}},
    {"shell/foreground.cpp", "the log's name for no window", {L"no window"}},
    {"shell/gamepad.cpp", "a DLL", {L"xinput1_4.dll"}},
    {"shell/idle.cpp",
     "the pace names of the log and a test seam",
     {L"full rate", L"slow (20 frames a second)", L"rest (draws on a change)", L"DUSK_IDLE_AFTER_MS"}},
    {"shell/log.cpp", "log lines", {L"Windows error ", L"HRESULT 0x%08lX"}},
    {"shell/main.cpp", "a test seam", {L"DUSK_CUT_FINISH_AFTER_STEP"}},
    {"shell/shell.h",
     "names of the mutex, window class and switches, the window's title (the game's name)",
     {L"DuskCellforgeLauncher", L"DuskLauncher", L"Duskmarrow - Cellforge", L"--after-update", L"--finish-update"}},
    {"shell/startup.cpp",
     "a switch, a file's suffix, and log lines past a \";\" in a literal",
     {L"--settings", L".old", L"unknown (no version.txt)", L" dpi; switches: ", L"none",
      L"the running launcher (process id "}},
    {"shell/support_file.cpp",
     "the support file's name and its side file's, and a log line past a \";\" in a literal",
     {L".partial", L"DuskLauncher-support-*.zip", L"DuskLauncher-support-%04u-%02u-%02u_%02u%02u%02u", L".zip",
      L" in "}},
    {"shell/system.cpp",
     "the log's system line, a DLL and the log's names of a DPI awareness",
     {L"ntdll.dll", L"Windows %lu.%lu.%lu", L" under Wine ", L"user32.dll", L"per-monitor v2", L"per-monitor",
      L"system", L"unaware", L"unknown"}},
    {"shell/window.cpp",
     "the icon resource and the log's moments of the window",
     {L"APPICON", L"made", L"moved to another DPI"}},
    {"update/apply.cpp",
     "names on disk, program suffixes, journal labels and the log's stage names",
     {L"DuskCellforge-*", L".exe", L".dll", L".pyd", L"update to ", L"saves put back", L"backing up the saves",
      L"putting the release in place", L"unpacking", L"copying the launcher", L"finishing the update"}},
    {"update/notes.cpp",
     "the entities and link schemes of Markdown",
     {L"&amp;", L"&lt;", L"&gt;", L"&quot;", L"&nbsp;", L"http://", L"https://", L"mailto:"}},
    {"update/restore.cpp",
     "journal labels and the log's stage names",
     {L"going back to ", L"saves restored from ", L"going back", L"copying the launcher", L"finishing going back",
      L"restoring saves", L"copying the backup"}},
    {"update/download.cpp",
     "HTTP headers, a side file, the log's stage name and the figures of its lines",
     {L"Range: bytes=", L"-\\r\\nIf-Range: ", L".new", L"the download", L" of ", L" bytes after ", L" ms",
      L", kept for the next update"}},
    {"update/http.cpp",
     "HTTP, the rate limit's headers and the log's verbs of a failed call",
     {L"Accept: application/vnd.github+json\\r\\n", L"DuskLauncher", L"GET", L"X-RateLimit-Remaining",
      L"X-RateLimit-Reset", L"reaching ", L"reading from "}},
    {"update/moves.h", "a test seam", {L"DUSK_CUT_AFTER_STEP"}},
    {"update/proof.cpp", "the release's folder and file in a package", {L"duskcellforge-", L"\\\\version.txt"}},
    {"update/release.cpp", "a log line past a \";\" in a literal", {L"not named", L", its Windows package ", L"none"}},
    {"update/sha256.cpp", "the digest's form", {L"sha256:"}},
    {"update/update.h",
     "the release service's path and a status never shown",
     {L"/repos/jvarden/DuskCellforge/releases/latest", L"applied"}},
};
// Whole files that hold no player's text: the names on disk, device names, the journal's log.
static const char* const kFilesNotForThePlayer[] = {"shell/layout.h", "update/zip.cpp", "update/moves.cpp",
                                                    "shell/support_contents.cpp"};

static std::wstring wide_of_utf8(const std::string& s)
{
    // The length is passed instead of -1, so no terminator is counted and the string gets exactly
    // the characters of the file. An empty file gives 0 and an empty string.
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), nullptr, 0);
    std::wstring w((size_t)n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), w.data(), n);
    return w;
}

// Reads the launcher's sources as text and looks at every wide literal. One that contains a word
// must be in a comment, in a log call, be the name of a placeholder or be listed above; what
// remains is taken for text a player may read.
TEST(text_table, no_text_the_player_reads_is_written_in_the_code_outside_the_table)
{
    std::wstring launcher = source_dir() + L"\\launcher";
    std::vector<std::wstring> files;
    for (std::wstring f : files_below(launcher)) {
        std::replace(f.begin(), f.end(), L'\\', L'/');
        if (f.size() > 2 && (f.substr(f.size() - 2) == L".h" || f.substr(f.size() - 4) == L".cpp")) files.push_back(f);
    }
    // Guards against passing for nothing: a wrong source folder would give no files and so no
    // findings.
    ASSERT_GT(files.size(), 50u) << narrow(launcher);
    // The first pattern takes a backslash together with the character after it, so an escaped
    // quote does not end the literal, and its group holds the text between the quotes. The second
    // asks for two Latin letters in a row, which lets through separators, digits and single
    // letters.
    const std::wregex literal(LR"re(L"((?:[^"\\\n]|\\.)*)")re"), word(L"[A-Za-z]{2}");
    const std::wregex log_call(L"\\blog_\\w*\\("), placeholder(LR"(\{\s*$)");
    std::vector<std::string> found;
    for (const std::wstring& rel : files) {
        std::string file = narrow(rel);
        if (file.rfind("texts/", 0) == 0) continue;
        bool whole = false;
        for (const char* f : kFilesNotForThePlayer) whole = whole || file == f;
        if (whole) continue;
        // The source is widened first so that a character outside ASCII is not split into bytes by
        // the wide patterns.
        std::wstring s = wide_of_utf8(read_file(launcher + L"\\" + rel));
        for (auto m = std::wsregex_iterator(s.begin(), s.end(), literal); m != std::wsregex_iterator(); ++m) {
            size_t at = (size_t)m->position(0);
            std::wstring text = (*m)[1].str();
            size_t line = s.rfind(L'\n', at);
            std::wstring before_on_line =
                s.substr(line == std::wstring::npos ? 0 : line + 1, at - (line == std::wstring::npos ? 0 : line + 1));
            if (before_on_line.find(L"//") != std::wstring::npos) continue;  // in a comment
            if (!std::regex_search(text, word)) continue;
            // The statement is taken to begin after the nearest semicolon or brace before the
            // literal. That search does not know about strings: a semicolon inside an earlier
            // literal cuts the statement there and hides the log call, which is why some log texts
            // are in the table.
            size_t stmt = s.find_last_of(L";{}", at == 0 ? 0 : at - 1);
            std::wstring statement =
                s.substr(stmt == std::wstring::npos ? 0 : stmt + 1, at - (stmt == std::wstring::npos ? 0 : stmt + 1));
            if (std::regex_search(statement, log_call)) continue;  // log lines stay English
            // a placeholder's name: {L"version", ...}
            bool name_only = std::regex_match(text, std::wregex(L"[a-z_]+")) && at > 0 &&
                             std::regex_search(s.substr(at > 8 ? at - 8 : 0, at > 8 ? 8 : at), placeholder) &&
                             s.compare(at + m->length(0), 1, L",") == 0;
            // A placeholder's name is recognised by its surroundings: small letters and
            // underscores, an opening brace just before it and a comma right after it, as in
            // {L"version", tag}. The value behind the comma is a literal of its own and is checked
            // as one.
            if (name_only) continue;
            bool allowed = false;
            for (const auto& a : kNotForThePlayer)
                if (file == a.file)
                    for (const std::wstring& l : a.literals) allowed = allowed || l == text;
            if (!allowed) found.push_back(file + ": L\"" + narrow(text) + "\"");
        }
    }
    // The findings are gathered and reported in one failure, so a single run shows every text that
    // has to move to the table.
    std::string all;
    for (const std::string& f : found) all += "\n  " + f;
    EXPECT_TRUE(found.empty()) << "texts the player may read belong in texts/english.h with every language:" << all;
}
