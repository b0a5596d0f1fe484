// The launcher's texts in Russian, entry by entry (texts/english.h has the English).
#include "texts/texts.h"

// clang-format off
static const Translation kTexts[] = {
    {Text::language_name,              L"Русский"},
};
// clang-format on

extern const Language kRussian = {L"ru", L"ru-RU", Plural::russian, kTexts, sizeof kTexts / sizeof kTexts[0]};
