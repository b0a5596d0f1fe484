// The launcher's texts in Japanese, entry by entry (texts/english.h has the English).
#include "texts/texts.h"

// clang-format off
static const Translation kTexts[] = {
    {Text::language_name,              L"日本語"},
};
// clang-format on

extern const Language kJapanese = {L"ja", L"ja-JP", Plural::one_form, kTexts, sizeof kTexts / sizeof kTexts[0]};
