// The texts of every language by entry, the language in use, the plural forms and the
// placeholders. English is texts/english.h; the other tables are one file each.
#include "texts/texts.h"
#include "texts/numbers.h"
#include <algorithm>
#include <atomic>
#include <cwctype>
#include <vector>

// --- English, the entries' own table ---

static const struct {
    // The rows come from the same include as the Text enumerators, so a Text value is also its row
    // number here.
    const char* name;
    Shown shown;
    const wchar_t* english;
} kEntries[] = {
#define ENTRY(entry, shown, english) {#entry, shown, english},
#include "texts/english.h"
#undef ENTRY
};
// Fails the build if the rows and the enumerators ever differ in number, which would make the
// lookups below read the wrong row or past the end.
static_assert(sizeof kEntries / sizeof kEntries[0] == kTextCount, "one row per entry");

const char* entry_name(Text t) { return kEntries[(size_t)t].name; }
const wchar_t* english_text(Text t) { return kEntries[(size_t)t].english; }
Shown where_shown(Text t) { return kEntries[(size_t)t].shown; }

// --- the languages ---

extern const Language kFrench, kGerman, kSpanish, kItalian, kPortuguese, kPolish, kRussian, kJapanese, kKorean,
    kChinese;
// English has no table beyond the entries' own
static const Language kEnglish = {L"en", L"en-US", Plural::one_other, nullptr, 0};

// The position in this array is the language's number in table() and g_language. English must stay
// first: g_language starts at 0 and index_of falls back to 0.
const Language* const kLanguages[] = {&kEnglish, &kFrench,  &kGerman,   &kSpanish, &kItalian, &kPortuguese,
                                      &kPolish,  &kRussian, &kJapanese, &kKorean,  &kChinese};
const size_t kLanguageCount = sizeof kLanguages / sizeof kLanguages[0];

const Language& english() { return kEnglish; }

// Compares addresses, not codes, so a copy of a Language counts as English.
static size_t index_of(const Language& lang)
{
    for (size_t i = 0; i < kLanguageCount; i++)
        if (kLanguages[i] == &lang) return i;
    return 0;
}

// Each language's texts in entry order, made once: English's where a table lacks one.
static const std::vector<std::wstring>& table(size_t language)
{
    // Built on the first call, which C++ makes safe between threads, and never changed afterwards.
    // References handed out by tr and text_in therefore stay valid when the language changes.
    static const std::vector<std::vector<std::wstring>> tables = [] {
        std::vector<std::vector<std::wstring>> all(kLanguageCount);
        for (size_t l = 0; l < kLanguageCount; l++) {
            all[l].resize(kTextCount);
            // English fills every slot first and the language's own rows then overwrite it, so a
            // table may be partial and in any order. If an entry appears twice, the later row
            // wins.
            for (size_t i = 0; i < kTextCount; i++) all[l][i] = kEntries[i].english;
            const Language& lang = *kLanguages[l];
            for (size_t i = 0; i < lang.count; i++)
                if ((size_t)lang.texts[i].entry < kTextCount) all[l][(size_t)lang.texts[i].entry] = lang.texts[i].text;
        }
        return all;
    }();
    return tables[language];
}

// the update's worker posts its status in the language in use too
static std::atomic<size_t> g_language{0};

// Only an index is shared between threads, so a reader gets either the old language or the new
// one, never a mix.
const Language& current_language() { return *kLanguages[g_language.load()]; }
void use_language(const Language& lang) { g_language = index_of(lang); }

static std::wstring lower(std::wstring s)
{
    for (wchar_t& c : s) c = (wchar_t)std::towlower(c);
    return s;
}

const Language* language_of_code(const std::wstring& code)
{
    // The whole code must match apart from case: "PT-br" finds Brazilian Portuguese, plain "pt"
    // finds nothing. language_for is the looser match.
    for (size_t i = 0; i < kLanguageCount; i++)
        if (lower(kLanguages[i]->code) == lower(code)) return kLanguages[i];
    return nullptr;
}

// "zh-Hans-CN" -> {"zh", "hans", "cn"}
static std::vector<std::wstring> tag_parts(const std::wstring& tag)
{
    // Starts with one empty part, so parts[0] exists even for an empty tag.
    std::vector<std::wstring> parts(1);
    for (wchar_t c : tag) {
        if (c == L'-' || c == L'_') parts.emplace_back();
        else parts.back() += (wchar_t)std::towlower(c);
    }
    return parts;
}

// Chinese in simplified characters: zh-Hans, zh-CN, zh-SG, or zh alone
static bool is_simplified_chinese(const std::vector<std::wstring>& parts)
{
    // The first telling part decides. "zh-Hant-CN" is refused at "hant" before "cn" is reached.
    for (size_t i = 1; i < parts.size(); i++) {
        if (parts[i] == L"hans" || parts[i] == L"cn" || parts[i] == L"sg") return true;
        if (parts[i] == L"hant" || parts[i] == L"tw" || parts[i] == L"hk" || parts[i] == L"mo") return false;
    }
    return true;
}

const Language& language_for(const std::wstring* preferred, size_t n)
{
    // The user's order comes before the launcher's: {"zh-TW", "fr-FR"} skips the first tag as
    // Traditional Chinese and gives French.
    for (size_t k = 0; k < n; k++) {
        std::vector<std::wstring> parts = tag_parts(preferred[k]);
        if (parts[0] == L"zh" && !is_simplified_chinese(parts)) continue;
        for (size_t i = 0; i < kLanguageCount; i++)
            if (tag_parts(kLanguages[i]->code)[0] == parts[0]) return *kLanguages[i];
    }
    return kEnglish;
}

// --- texts ---

const std::wstring& text_in(const Language& lang, Text t) { return table(index_of(lang))[(size_t)t]; }
const std::wstring& tr(Text t) { return table(g_language.load())[(size_t)t]; }

// One pass from left to right: a value put in is not scanned again, so braces inside it stay as
// they are. A placeholder without a matching argument stays in the text, and if two arguments
// share a name the later one is used.
std::wstring fill(const std::wstring& text, std::initializer_list<Arg> args)
{
    std::wstring out;
    for (size_t i = 0; i < text.size();) {
        size_t close = text[i] == L'{' ? text.find(L'}', i) : std::wstring::npos;
        const Arg* arg = nullptr;
        if (close != std::wstring::npos)
            for (const Arg& a : args)
                if (text.compare(i + 1, close - i - 1, a.name) == 0) arg = &a;
        if (!arg) {
            // Only this one character is copied, so the search resumes right behind an unmatched
            // brace: in "{x {n}" the inner {n} is still filled.
            out += text[i++];
            continue;
        }
        out += arg->value;
        i = close + 1;
    }
    return out;
}

std::wstring tr(Text t, std::initializer_list<Arg> args) { return fill(tr(t), args); }

// Must stay one more than the highest index plural_form returns for the same rule.
int plural_forms(Plural p)
{
    switch (p) {
    case Plural::one_other:
    case Plural::one_upto_one:
        return 2;
    case Plural::polish:
    case Plural::russian:
        return 3;
    case Plural::one_form:
        return 1;
    }
    return 1;
}

int plural_form(Plural p, uint64_t n)
{
    uint64_t last = n % 10, last_two = n % 100;
    // The last two digits rule out the teens: 22 and 104 count as few, 12 and 112 do not.
    bool few = last >= 2 && last <= 4 && !(last_two >= 12 && last_two <= 14);
    switch (p) {
    case Plural::one_other:
        return n == 1 ? 0 : 1;
    case Plural::one_upto_one:
        return n <= 1 ? 0 : 1;
    case Plural::polish:
        // Only 1 itself is singular here: 21 takes form 2, whereas the Russian rule gives 21 form
        // 0 and 11 form 2.
        return n == 1 ? 0 : few ? 1 : 2;
    case Plural::russian:
        return last == 1 && last_two != 11 ? 0 : few ? 1 : 2;
    case Plural::one_form:
        return 0;
    }
    return 0;
}

std::vector<std::wstring> forms_of(const std::wstring& text)
{
    // There is always at least one form, even for an empty text, and plural_of relies on that when
    // it subtracts 1 from the size.
    std::vector<std::wstring> forms(1);
    for (wchar_t c : text) {
        if (c == L'|') forms.emplace_back();
        else forms.back() += c;
    }
    return forms;
}

std::wstring plural_of(const std::wstring& forms, Plural p, uint64_t n)
{
    // With "day|days" and a rule that asks for form 2, the index is cut to 1 and gives "days".
    std::vector<std::wstring> all = forms_of(forms);
    // fewer forms than the rule has: the last one
    return all[std::min((size_t)plural_form(p, n), all.size() - 1)];
}

std::wstring tr_count(Text t, uint64_t n, std::initializer_list<Arg> args)
{
    // The form is picked before anything is filled in, so a "|" inside an argument's value cannot
    // split the text.
    std::wstring text = fill(plural_of(tr(t), current_language().plural, n), args);
    // The number goes in last, so an argument named n in args takes the place of the formatted
    // count.
    return fill(text, {{L"n", count_text(n)}});
}
