// The launcher's texts in Brazilian Portuguese, entry by entry (texts/english.h has the English).
#include "texts/texts.h"

// clang-format off
static const Translation kTexts[] = {
    {Text::language_name,              L"Português (Brasil)"},
};
// clang-format on

extern const Language kPortuguese = {L"pt-BR", L"pt-BR", Plural::one_upto_one, kTexts, sizeof kTexts / sizeof kTexts[0]};
