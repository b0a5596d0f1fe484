// The launcher's texts in Korean, entry by entry (texts/english.h has the English).
#include "texts/texts.h"

// clang-format off
static const Translation kTexts[] = {
    {Text::language_name,              L"한국어"},
};
// clang-format on

extern const Language kKorean = {L"ko", L"ko-KR", Plural::one_form, kTexts, sizeof kTexts / sizeof kTexts[0]};
