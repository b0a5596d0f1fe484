// Every text of every language laid out with DirectWrite in the box and format of each place
// it is shown at 1280 x 720, filled with the widest figures and names it shows: a text that
// does not fit is made shorter in its table, never squeezed. And every character of every
// language comes from a font that has it: no box characters.
#include "support.h"
#include "install/install.h"
#include "install/package_search.h"
#include "menu/catalogue.h"
#include "menu/package_browser.h"
#include "render/render.h"
#include "settings/settings.h"
#include "shell/com.h"
#include "shell/amounts.h"
#include "texts/numbers.h"
#include "texts/texts.h"
#include "update/apply.h"
#include "update/resume.h"
#include "update/update.h"
#include "update/restore.h"
#include "menu/backup_list.h"
#include <dwrite_2.h>
#include <gtest/gtest.h>
#include <set>

// A place's box and format and how many lines it may take (0: as many as its height holds).
struct Box {
    Shown where;
    TextPlace place;
};
static const float kLargestDialogText = kPanelsBottom - kPanelsTop - kDialogTextFromTop - kDialogTextToBottom;
// clang-format off
static const Box kBoxes[] = {
    {Shown::tab,           kTabLabelPlace},
    {Shown::label,         kSelectedLabelPlace},
    {Shown::value,         kValuePlace},
    {Shown::title,         kDialogTitlePlace},
    {Shown::body,          {{kDialogTextLeft, 0, kDialogTextRight, kLargestDialogText}, &f_body, 0}},
    {Shown::button,        kButtonLabelPlace},
    {Shown::wide_button,   kWideButtonLabelPlace},
    {Shown::hint,          kHintPlace},
    {Shown::panel_hint,    kPanelHintPlace},
    {Shown::list_title,    kListTitlePlace},
    {Shown::row,           kRowTextPlace},
    {Shown::status,        {{816, 0, 1176, 76}, &f_body, 0}},  // three lines under the browser's rows
    {Shown::install_title, kInstallTitlePlace},
    {Shown::install_line,  kStepPlace},
    {Shown::bar_label,     kRunBarLabelPlace},
    {Shown::install_hint,  kInstallHintPlace},
    {Shown::update_line,   kUpdateStatusPlace},
    {Shown::notes_hint,    kNotesHintPlace},
};
// clang-format on

// The text with the widest value each placeholder takes, figures as the language writes them.
static std::wstring widest(const std::wstring& form)
{
    std::wstring big = bytes_text(1023.9 * 1073741824.0);  // "1023.9 GB"
    return fill(form, {{L"version", L"v10.10.10"},
                       {L"tag", L"v10.10.10"},
                       {L"n", L"9999"},
                       {L"count", L"99"},
                       {L"name", L"Building the game"},
                       {L"path", L"python\\python.exe"},
                       {L"folder", L"C:\\Users\\Player\\Desktop"},
                       {L"status", L"503"},
                       {L"drive", L"C:"},
                       {L"needed", big},
                       {L"free", big},
                       {L"file", L"build-mingw\\DuskCellforge.exe"},
                       {L"done", big},
                       {L"total", big},
                       {L"try", L"5"},
                       {L"tries", L"5"},
                       {L"installed", L"v10.10.10"},
                       {L"when", L"2026-12-22  21:44:59"},
                       {L"before", tr(Text::before_going_back_backup, {{L"version", L"v10.10.10"}})},
                       {L"folder", L"2026-12-22_214459_before_restore_12"}});
}

class text_fit : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { create_factories(); }
    void SetUp() override { reset_launcher_state(); }
    void TearDown() override { reset_launcher_state(); }
    std::vector<std::string> misfits;
    // Speaks the language, with the formats in its locale and the settings in its words.
    void speak(const Language& lang)
    {
        use_language(lang);
        use_text_locale();
        build_settings();
    }
    void check(const std::wstring& text, const TextPlace& place, const std::string& what)
    {
        if (!text_fits(text, place))
            misfits.push_back(narrow(current_language().code) + " " + what + ": " + narrow(text));
    }
    void report()
    {
        std::string all;
        for (const std::string& m : misfits) all += "\n  " + m;
        EXPECT_TRUE(misfits.empty()) << misfits.size() << " texts do not fit their place; make them shorter:" << all;
    }
};

TEST_F(text_fit, every_entry_names_where_it_is_shown)
{
    for (size_t i = 0; i < kTextCount; i++) EXPECT_NE((uint32_t)where_shown((Text)i), 0u) << entry_name((Text)i);
}

TEST_F(text_fit, every_text_of_every_language_fits_each_place_it_is_shown_in)
{
    ASSERT_TRUE(g_dw && f_body);
    for (size_t l = 0; l < kLanguageCount; l++) {
        speak(*kLanguages[l]);
        for (size_t i = 0; i < kTextCount; i++) {
            Text t = (Text)i;
            for (const Box& b : kBoxes) {
                if (!shown_as(where_shown(t), b.where)) continue;
                TextPlace place = b.place;
                // the browser's first status stands in one line above its rows
                if (t == Text::looking_for_packages) place.box.y1 = place.box.y0 + 30;
                for (const std::wstring& form : forms_of(tr(t))) check(widest(form), place, entry_name(t));
            }
        }
    }
    report();
}

TEST_F(text_fit, texts_made_of_pieces_fit_whole)
{
    ASSERT_TRUE(g_dw && f_body);
    const double big = 1023.9 * 1073741824.0;
    for (size_t l = 0; l < kLanguageCount; l++) {
        speak(*kLanguages[l]);
        // a setting's value: each choice with the setting's explanation, in two lines
        std::vector<const Setting*> settings;
        for (const Setting& s : g_settings) settings.push_back(&s);
        settings.push_back(&g_language_setting);
        for (const Setting* s : settings)
            for (const auto& c : s->choices) {
                check(c.second + L"   \u00B7   " + s->desc, kValuePlace, narrow(s->key) + " value");
                check(c.second, kRowTextPlace, narrow(s->key) + " choice");
            }
        // the install screen's amounts with the time left, every form of it
        for (uint64_t minutes : {1, 2, 5, 22, 5940})
            check(amounts_text(big, big) + estimate_text(1, 2, 1000 * 60 * (uint32_t)minutes), kAmountsPlace,
                  "amounts and time left");
        check(amounts_text(99999999, 99999999), kAmountsPlace, "a count of units");
        // the update panel's amounts with the rate and the time left
        for (uint64_t minutes : {1, 2, 5, 22, 5940})
            check(download_amounts(1, 1 + 999.9 * 1048576.0 * 60 * minutes, 999.9 * 1048576.0), kUpdateAmountsPlace,
                  "download amounts");
        check(download_amounts(big, big, 999.9 * 1048576.0), kUpdateAmountsPlace, "download amounts");
        check(retry_status(16000, 5), kUpdateStatusPlace, "retry status");
        // a browser row's detail: the folder and the size
        FoundPackage p;
        p.folder = L"Downloads";
        for (uint64_t size : {1ull, 1023ull, 1048575ull, (uint64_t)big}) {
            p.size = size;
            check(package_detail(p), kRowDetailPlace, "browser row detail");
        }
        p.downloading = true;
        check(package_detail(p), kRowDetailPlace, "browser row detail, still downloading");
        check(tr(Text::other_location_detail), kRowDetailPlace, "Other location's detail");
        // a backup's row: its time, and what it was made before with its size
        for (const wchar_t* name :
             {L"2026-12-22_214459_before_v10.10.10_12", L"2026-12-22_214459_before_restore_v10.10.10",
              L"2026-12-22_214459_before_restore", L"2026-12-22_214459_changed_during_update"}) {
            SaveBackup b;
            ASSERT_TRUE(read_backup_name(name, b));
            b.bytes = (uint64_t)big;
            check(backup_when_text(b), kRowTitlePlace, "backup row");
            check(backup_detail(b), kRowDetailPlace, "backup row detail");
        }
        check(step_line(99, 99, L"Building the game"), kStepPlace, "step line");
        check(failure_text(4, L"Timed out"), {{kDialogTextLeft, 0, kDialogTextRight, kLargestDialogText}, &f_body, 0},
              "failure text");
        check(no_room_text(L"C:", (uint64_t)big, (uint64_t)big),
              {{kDialogTextLeft, 0, kDialogTextRight, kLargestDialogText}, &f_body, 0}, "no room text");
    }
    report();
}

// The font the system's fallback gives a character in a format, and whether it has it.
static bool drawn_with_a_real_glyph(IDWriteFontFallback* fallback, IDWriteTextFormat* format, const std::wstring& text,
                                    const wchar_t* locale, std::wstring& missing)
{
    struct Source : IDWriteTextAnalysisSource {
        const std::wstring& text;
        const wchar_t* locale;
        Source(const std::wstring& t, const wchar_t* l) : text(t), locale(l) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
        ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
        ULONG STDMETHODCALLTYPE Release() override { return 1; }
        HRESULT STDMETHODCALLTYPE GetTextAtPosition(UINT32 at, const WCHAR** s, UINT32* n) override
        {
            *s = at < text.size() ? text.c_str() + at : nullptr;
            *n = at < text.size() ? (UINT32)(text.size() - at) : 0;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE GetTextBeforePosition(UINT32 at, const WCHAR** s, UINT32* n) override
        {
            *s = at > 0 && at <= text.size() ? text.c_str() : nullptr;
            *n = at <= text.size() ? at : 0;
            return S_OK;
        }
        DWRITE_READING_DIRECTION STDMETHODCALLTYPE GetParagraphReadingDirection() override
        {
            return DWRITE_READING_DIRECTION_LEFT_TO_RIGHT;
        }
        HRESULT STDMETHODCALLTYPE GetLocaleName(UINT32 at, UINT32* n, const WCHAR** name) override
        {
            *n = (UINT32)(text.size() - at);
            *name = locale;
            return S_OK;
        }
        HRESULT STDMETHODCALLTYPE GetNumberSubstitution(UINT32, UINT32* n, IDWriteNumberSubstitution** s) override
        {
            *n = 0;
            *s = nullptr;
            return S_OK;
        }
    } source(text, locale);
    wchar_t family[64] = {};
    format->GetFontFamilyName(family, 64);
    Com<IDWriteFontCollection> fonts;
    g_dw->GetSystemFontCollection(fonts.put());
    for (UINT32 at = 0; at < text.size();) {
        UINT32 length = 0;
        IDWriteFont* font = nullptr;
        FLOAT scale = 1;
        if (FAILED(fallback->MapCharacters(&source, at, (UINT32)text.size() - at, fonts.get(), family,
                                           DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                           DWRITE_FONT_STRETCH_NORMAL, &length, &font, &scale)) ||
            length == 0)
            return false;
        for (UINT32 k = at; k < at + length; k++) {
            BOOL has = FALSE;
            if (text[k] == L'\n' || text[k] == L' ') continue;
            if (!font || FAILED(font->HasCharacter(text[k], &has)) || !has) missing += text[k];
        }
        if (font) font->Release();
        at += length;
    }
    return missing.empty();
}

TEST_F(text_fit, every_character_of_every_language_comes_from_a_font_that_has_it)
{
    Com<IDWriteFactory2> factory2;
    ASSERT_TRUE(g_dw && SUCCEEDED(g_dw->QueryInterface(__uuidof(IDWriteFactory2), (void**)factory2.put())));
    Com<IDWriteFontFallback> fallback;
    ASSERT_TRUE(SUCCEEDED(factory2->GetSystemFontFallback(fallback.put())) && fallback.get());
    // the check itself: a character no font has is found
    std::wstring none;
    EXPECT_FALSE(drawn_with_a_real_glyph(fallback.get(), f_body, L"a\U000F0000", L"en-US", none));
    for (size_t l = 0; l < kLanguageCount; l++) {
        speak(*kLanguages[l]);
        std::set<wchar_t> chars;
        for (size_t i = 0; i < kTextCount; i++)
            for (wchar_t c : tr((Text)i)) chars.insert(c);
        // one by one: a run the fallback cannot map may take characters it could along with it
        std::wstring missing;
        for (wchar_t c : chars)
            if (c > L' ')
                drawn_with_a_real_glyph(fallback.get(), f_body, std::wstring(1, c), current_language().locale, missing);
        EXPECT_TRUE(missing.empty()) << narrow(current_language().code) << ": no font has " << narrow(missing);
    }
}
