// config.ini values as the settings read them: the INI editor hands over at most 127
// UTF-16 units, and choice_index_of must always land on one of the setting's choices.
#include "settings/settings.h"
#include "shell/shell.h"
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_settings.empty()) build_settings();
    if (size < 1) return 0;
    const Setting& s = g_settings[data[0] % g_settings.size()];
    // the rest is the value as UTF-16LE units, cut where the 128-unit buffer would end it
    std::wstring value;
    for (size_t i = 1; i + 1 < size && value.size() < 127; i += 2) {
        wchar_t u = (wchar_t)(data[i] | (data[i + 1] << 8));
        if (u == 0) break;
        value += u;
    }
    int at = choice_index_of(s, value);
    if (at < 0 || at >= (int)s.choices.size()) abort();
    // the first choice that matches without case, else the default's, else the first
    int first = -1, def = -1;
    for (size_t i = 0; i < s.choices.size(); i++) {
        if (first < 0 && _wcsicmp(s.choices[i].first.c_str(), value.c_str()) == 0) first = (int)i;
        if (def < 0 && s.choices[i].first == s.def) def = (int)i;
    }
    if (at != (first >= 0 ? first : def >= 0 ? def : 0)) abort();
    return 0;
}
