// The launcher's texts in French, entry by entry (texts/english.h has the English).
#include "texts/texts.h"

// clang-format off
static const Translation kTexts[] = {
    {Text::language_name,              L"Français"},
};
// clang-format on

extern const Language kFrench = {L"fr", L"fr-FR", Plural::one_upto_one, kTexts, sizeof kTexts / sizeof kTexts[0]};
