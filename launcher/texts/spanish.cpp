// The launcher's texts in Spanish, entry by entry (texts/english.h has the English).
#include "texts/texts.h"

// clang-format off
static const Translation kTexts[] = {
    {Text::language_name,              L"Español"},
};
// clang-format on

extern const Language kSpanish = {L"es", L"es-ES", Plural::one_other, kTexts, sizeof kTexts / sizeof kTexts[0]};
