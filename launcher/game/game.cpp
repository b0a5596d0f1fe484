// Game control (placeholder until game control lands).
#include "game/game.h"
#include "install/install.h"
#include "menu/navigation.h"
#include "shell/shell.h"

bool g_overlay = false;
bool g_hidden_for_game = false;

HWND game_window() { return FindWindowW(kGameWindowClass, nullptr); }
void play() { message(L"Play", L"Playing arrives with game control."); }
std::wstring play_value_text() { return game_installed() ? L"Start Duskmarrow" : L"Install the game first"; }
void show_settings_overlay() { ShowWindow(g_hwnd, SW_SHOW); }
void back_to_game() {}
std::wstring back_to_game_value_text() { return L"Close the settings and return to the game (Esc / B)"; }
