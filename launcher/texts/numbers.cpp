// Decimal signs and digit groups through the system's locale functions, in the locale of the
// language in use (or the player's own, when it is of that language).
#include "texts/numbers.h"
#include "texts/texts.h"
#include <windows.h>
#include <cmath>
#include <cwchar>

static std::wstring first_part(const std::wstring& tag) { return tag.substr(0, tag.find(L'-')); }

std::wstring number_locale(const std::wstring& language_locale, const std::wstring& user_locale)
{
    if (!user_locale.empty() && first_part(user_locale) == first_part(language_locale)) return user_locale;
    return language_locale;
}

std::wstring number_locale()
{
    wchar_t user[LOCALE_NAME_MAX_LENGTH] = {};
    if (!GetUserDefaultLocaleName(user, LOCALE_NAME_MAX_LENGTH)) user[0] = 0;
    return number_locale(current_language().locale, user);
}

static std::wstring locale_info(const std::wstring& locale, LCTYPE what, const wchar_t* otherwise)
{
    wchar_t buf[16] = {};
    if (GetLocaleInfoEx(locale.c_str(), what, buf, 16) <= 0 || !buf[0]) return otherwise;
    return buf;
}

std::wstring decimal_text(double value, int decimals, const std::wstring& locale)
{
    if (!std::isfinite(value)) value = 0;
    wchar_t plain[400];
    swprintf(plain, 400, L"%.*f", decimals, value);
    std::wstring sign = locale_info(locale, LOCALE_SDECIMAL, L".");
    // figures this large say nothing more for being grouped, and Wine cannot group them
    if (std::fabs(value) >= 1e15) {
        std::wstring out = plain;
        size_t dot = out.find(L'.');
        if (dot != std::wstring::npos) out.replace(dot, 1, sign);
        return out;
    }
    std::wstring thousands = locale_info(locale, LOCALE_STHOUSAND, L",");
    NUMBERFMTW f = {};
    f.NumDigits = (UINT)decimals;
    f.LeadingZero = 1;
    // four digits stay whole, as most of these languages write them
    f.Grouping = std::fabs(value) >= 9999.5 ? 3 : 0;
    f.lpDecimalSep = sign.data();
    f.lpThousandSep = thousands.data();
    f.NegativeOrder = 1;
    wchar_t out[128] = {};
    if (GetNumberFormatEx(locale.c_str(), 0, plain, &f, out, 128) <= 0) return plain;
    return out;
}

std::wstring decimal_text(double value, int decimals) { return decimal_text(value, decimals, number_locale()); }

std::wstring clock_text(unsigned hour, unsigned minute, const std::wstring& locale)
{
    SYSTEMTIME t = {};
    t.wYear = 2000;
    t.wMonth = 1;
    t.wDay = 1;
    t.wHour = (WORD)hour;
    t.wMinute = (WORD)minute;
    wchar_t out[64] = {};
    if (GetTimeFormatEx(locale.c_str(), TIME_NOSECONDS, &t, nullptr, out, 64) > 0) return out;
    swprintf(out, 64, L"%02u:%02u", hour, minute);
    return out;
}

std::wstring clock_text(unsigned hour, unsigned minute) { return clock_text(hour, minute, number_locale()); }

std::wstring count_text(uint64_t n)
{
    // past 2^53 a double no longer holds every whole number
    return n >= 1000000000000000ull ? std::to_wstring(n) : decimal_text((double)n, 0);
}
