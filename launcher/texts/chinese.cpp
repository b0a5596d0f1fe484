// The launcher's texts in Simplified Chinese, entry by entry (texts/english.h has the English).
#include "texts/texts.h"

// clang-format off
static const Translation kTexts[] = {
    {Text::language_name,              L"简体中文"},
};
// clang-format on

extern const Language kChinese = {L"zh-CN", L"zh-CN", Plural::one_form, kTexts, sizeof kTexts / sizeof kTexts[0]};
