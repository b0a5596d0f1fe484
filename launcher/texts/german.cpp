// The launcher's texts in German, entry by entry (texts/english.h has the English).
#include "texts/texts.h"

// clang-format off
static const Translation kTexts[] = {
    {Text::language_name,              L"Deutsch"},
};
// clang-format on

extern const Language kGerman = {L"de", L"de-DE", Plural::one_other, kTexts, sizeof kTexts / sizeof kTexts[0]};
