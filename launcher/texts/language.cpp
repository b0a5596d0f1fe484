// The language the launcher speaks, from the player's choice in launcher.ini or Windows'
// list of preferred UI languages.
#include "texts/language.h"
#include "settings/settings.h"
#include <windows.h>

std::vector<std::wstring> preferred_ui_languages()
{
    std::vector<std::wstring> out;
    ULONG count = 0, size = 0;
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) return out;
    std::wstring buf(size, L'\0');
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, buf.data(), &size)) return out;
    // a list of names each ended by a zero, the list by a second one
    for (size_t at = 0; at < buf.size() && buf[at];) {
        size_t end = buf.find(L'\0', at);
        out.push_back(buf.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

const Language& chosen_language(const std::wstring& stored, const std::vector<std::wstring>& preferred)
{
    if (const Language* lang = language_of_code(stored)) return *lang;
    return language_for(preferred.data(), preferred.size());
}

const Language& chosen_language() { return chosen_language(read_language_code(), preferred_ui_languages()); }
