// The launcher's texts in Italian, entry by entry (texts/english.h has the English).
#include "texts/texts.h"

// clang-format off
static const Translation kTexts[] = {
    {Text::language_name,              L"Italiano"},
};
// clang-format on

extern const Language kItalian = {L"it", L"it-IT", Plural::one_other, kTexts, sizeof kTexts / sizeof kTexts[0]};
