// Which language the launcher speaks: the one the player chose with the Language item
// (launcher.ini, [Interface] Language), else the first of Windows' preferred UI languages
// that the launcher has, else English.
#pragma once
#include "texts/texts.h"
#include <string>
#include <vector>

// The user's preferred UI languages, most preferred first ("de-AT", "en-US").
std::vector<std::wstring> preferred_ui_languages();
// The language for a stored choice (empty or unknown: none) and the preferred list.
const Language& chosen_language(const std::wstring& stored, const std::vector<std::wstring>& preferred);
// The same from launcher.ini and Windows.
const Language& chosen_language();
