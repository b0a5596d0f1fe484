// Every text the player reads, named by its entry: the entries and their English are in
// texts/english.h, each other language has a table of its own beside it (texts/french.cpp
// and so on). Code asks for a text by its entry, never by an English literal. Plain C++,
// no Windows: the language's number formats and the choice of a language are in
// texts/numbers.h and texts/language.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Where an entry is shown, one or more of these: text_fit_test lays each text out in the
// real box and format of every place it names.
enum class Shown : uint32_t {
    tab = 1u << 0,             // a category's label under its icon
    label = 1u << 1,           // an item's label, the selected one's size, on one line
    value = 1u << 2,           // the text under the selected item, two lines at most
    title = 1u << 3,           // a dialog's title, on one line
    body = 1u << 4,            // a dialog's text, in the largest dialog
    button = 1u << 5,          // a dialog's button
    wide_button = 1u << 6,     // the update panel's button
    hint = 1u << 7,            // the hint line under the menu or a list
    panel_hint = 1u << 8,      // the hint of a panel without buttons
    list_title = 1u << 9,      // the title of a list beside the menu (the picker, the browser)
    row = 1u << 10,            // a row of such a list
    status = 1u << 11,         // the text under a list's rows
    install_title = 1u << 12,  // the install screen's title
    install_line = 1u << 13,   // the install screen's step line and amounts line
    bar_label = 1u << 14,      // the label left of an install bar
    install_hint = 1u << 15,   // the install screen's hint, on one line
    update_line = 1u << 16,    // the update panel's status and amounts lines
    piece = 1u << 17,          // a piece of other texts, laid out in each of them
    notes_hint = 1u << 18,     // the hint right of the update offer's buttons, over its notes
};
constexpr Shown operator|(Shown a, Shown b) { return Shown((uint32_t)a | (uint32_t)b); }
constexpr bool shown_as(Shown where, Shown place) { return ((uint32_t)where & (uint32_t)place) != 0; }

enum class Text : uint16_t {
#define ENTRY(entry, shown, english) entry,
#include "texts/english.h"
#undef ENTRY
    count
};
constexpr size_t kTextCount = (size_t)Text::count;

// How a language picks the plural form of a count: the forms of a counted entry are
// written in this order, split by "|".
enum class Plural {
    one_other,     // 1; everything else (English, German, Spanish, Italian)
    one_upto_one,  // 0 and 1; everything else (French, Brazilian Portuguese)
    polish,        // 1; 2-4 but 12-14; everything else
    russian,       // 1, 21, 31 but 11; 2-4, 22-24 but 12-14; everything else
    one_form,      // no plural (Japanese, Korean, Chinese)
};
int plural_forms(Plural p);
// Which form n takes, from 0.
int plural_form(Plural p, uint64_t n);

struct Translation {
    Text entry;
    const wchar_t* text;
};
struct Language {
    const wchar_t* code;    // as launcher.ini keeps it: "fr", "pt-BR", "zh-CN"
    const wchar_t* locale;  // its own locale, for numbers and the fonts: "fr-FR"
    Plural plural;
    const Translation* texts;
    size_t count;
};

// English first, then the others in the order the Language item lists them.
extern const Language* const kLanguages[];
extern const size_t kLanguageCount;
const Language& english();

// The language the texts are in now (English until one is chosen), and the one way it changes.
const Language& current_language();
void use_language(const Language& lang);
// The language of a code as launcher.ini keeps it (any case); null for one it does not have.
const Language* language_of_code(const std::wstring& code);
// The first of the preferred UI languages ("de-AT", "zh-Hans-CN") that the launcher has:
// by the first part of the tag, any Portuguese as Brazilian, Chinese only when it is
// Simplified. English when none is.
const Language& language_for(const std::wstring* preferred, size_t n);

// An entry's whole text in a language: English's own where its table lacks the entry.
const std::wstring& text_in(const Language& lang, Text t);
// The entry in the language in use.
const std::wstring& tr(Text t);
// The same with its {name} placeholders filled.
struct Arg {
    const wchar_t* name;
    std::wstring value;
};
std::wstring tr(Text t, std::initializer_list<Arg> args);
// A counted entry: the plural form the language takes for n, {n} filled with n as
// count_text writes it (texts/numbers.h), and the other placeholders from args.
std::wstring tr_count(Text t, uint64_t n, std::initializer_list<Arg> args = {});

// The pure parts, for tests: a text's plural forms (split by "|"), the form n takes, and the
// placeholders of a text filled.
std::vector<std::wstring> forms_of(const std::wstring& text);
std::wstring plural_of(const std::wstring& forms, Plural p, uint64_t n);
std::wstring fill(const std::wstring& text, std::initializer_list<Arg> args);
// The entry's English and where it is shown (texts/english.h).
const wchar_t* english_text(Text t);
Shown where_shown(Text t);
const char* entry_name(Text t);
