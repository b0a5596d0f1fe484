// The launcher's texts in Polish, entry by entry (texts/english.h has the English).
#include "texts/texts.h"

// clang-format off
static const Translation kTexts[] = {
    {Text::language_name,              L"Polski"},
};
// clang-format on

extern const Language kPolish = {L"pl", L"pl-PL", Plural::polish, kTexts, sizeof kTexts / sizeof kTexts[0]};
