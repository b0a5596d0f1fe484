// Figures as the language in use writes them: its decimal sign and digit groups from the
// system's locale functions (GetNumberFormatEx, GetLocaleInfoEx), its units from the table.
#pragma once
#include <cstdint>
#include <string>

// The locale whose number formats the texts use: the user's own when it is of the language
// in use (a player in Quebec reading French gets fr-CA), the language's own otherwise.
std::wstring number_locale();
// The same over plain data: the language's locale and the user's, both as "fr-FR".
std::wstring number_locale(const std::wstring& language_locale, const std::wstring& user_locale);
// A whole number: "1234" below 10,000 (four digits stay whole in every language), with the
// locale's digit groups above ("12 345", "12.345").
std::wstring count_text(uint64_t n);
// A number rounded to `decimals` places with the locale's decimal sign ("4,1"), grouped as
// count_text groups. Past 10^15 the figure is written whole, its digits ungrouped: Wine's
// number formatting ends the process on figures of some 80 digits.
std::wstring decimal_text(double value, int decimals);
// The same in a given locale, for tests.
std::wstring decimal_text(double value, int decimals, const std::wstring& locale);
// A time of day without seconds as the locale writes it ("17:05", "5:05 PM", "17 h 05").
std::wstring clock_text(unsigned hour, unsigned minute);
std::wstring clock_text(unsigned hour, unsigned minute, const std::wstring& locale);
