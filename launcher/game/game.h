// Starting and watching the game, and serving as its settings screen while it runs.
#pragma once
#include <windows.h>
#include <string>

constexpr const wchar_t* kGameWindowClass = L"cellforge_d3d12";

extern bool g_overlay;
extern bool g_hidden_for_game;

// The game's top-level window, found by its class; null when the game is not running.
HWND game_window();
void play();
std::wstring play_value_text();
// Where the overlay goes over the game window: centred, its top never above the game's top.
POINT overlay_position(const RECT& game, const RECT& launcher);
void show_settings_overlay();
void back_to_game();
std::wstring back_to_game_value_text();
