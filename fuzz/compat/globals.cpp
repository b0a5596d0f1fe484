// The fuzz targets' stand-in for shell/globals.cpp, which also defines the window's and the
// drawing's state and so needs the real Windows headers: only the globals the readers use.
#include "settings/settings.h"
#include <string>

// the unpacking counts its steps for the tests that cut a change short; nothing counts here
void step_taken(const std::wstring&) {}

// clang-format off
std::wstring g_root;                // the release folder the readers are pointed at
std::vector<Setting> g_settings;    // the settings table, for the config.ini reader
Setting g_language_setting;         // the Language item's, built with the table
// clang-format on
