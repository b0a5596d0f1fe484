// Starting the game and watching it end, and serving as its settings screen: the overlay
// that sits topmost over the game window, and the way back to the game.
#include "game/game.h"
#include "install/install.h"
#include "menu/catalogue.h"
#include "menu/model.h"
#include "menu/navigation.h"
#include "shell/foreground.h"
#include "shell/log.h"
#include "shell/shell.h"
#include "texts/texts.h"

HWND game_window() { return FindWindowW(kGameWindowClass, nullptr); }

// The watcher owns the process handle. It is handed the window to tell, so that it reads
// nothing the UI thread writes.
static void watch_game(HANDLE process, HWND launcher)
{
    WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(process, &code)) log_error(L"the game ended; its exit code cannot be read", GetLastError());
    else log_line(L"the game ended with exit code " + exit_code_text(code));
    CloseHandle(process);
    PostMessageW(launcher, kMsgGameEnded, 0, 0);
}

void play()
{
    if (!game_installed()) {
        message(tr(Text::not_installed_title), tr(Text::not_installed_text));
        select_category(Text::installation_tab);
        return;
    }
    std::wstring exe = game_exe_path();
    std::wstring command_line = L"\"" + exe + L"\"";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, g_root.c_str(), &si,
                        &pi)) {
        log_error(L"could not start the game " + exe, GetLastError());
        message(tr(Text::play_item), tr(Text::play_failed_text));
        return;
    }
    log_line(L"the game started (process id " + std::to_wstring(pi.dwProcessId) + L"): " + exe);
    CloseHandle(pi.hThread);
    HANDLE process = pi.hProcess;
    HWND window = g_hwnd;
    start_worker([process, window] { watch_game(process, window); });
    g_foreground_refused = false;  // this run's end asks afresh
    g_hidden_for_game = true;
    ShowWindow(g_hwnd, SW_HIDE);
}

std::wstring play_value_text() { return tr(game_installed() ? Text::play_value : Text::play_value_not_installed); }

POINT overlay_position(const RECT& game, const RECT& launcher)
{
    LONG w = launcher.right - launcher.left;
    LONG h = launcher.bottom - launcher.top;
    LONG x = (game.left + game.right - w) / 2;
    LONG y = (game.top + game.bottom - h) / 2;
    // a game window smaller than the launcher keeps the launcher's title bar on screen
    if (y < game.top) y = game.top;
    return {x, y};
}

void show_settings_overlay()
{
    g_overlay = true;
    build_menu();
    select_category(Text::settings_tab);
    g_cats[g_cat].sel = 0;
    g_cat_pos = (float)g_cat;
    g_mode = menu_mode();

    ShowWindow(g_hwnd, SW_SHOWNORMAL);
    HWND game = game_window();
    RECT gr, lr;
    if (game && GetWindowRect(game, &gr) && GetWindowRect(g_hwnd, &lr)) {
        POINT at = overlay_position(gr, lr);
        SetWindowPos(g_hwnd, HWND_TOPMOST, at.x, at.y, 0, 0, SWP_NOSIZE);
    } else {
        SetWindowPos(g_hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    SetForegroundWindow(g_hwnd);
}

void back_to_game()
{
    g_overlay = false;
    SetWindowPos(g_hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    HWND game = game_window();
    if (g_started_for_settings) {
        // the game started this process only for its settings: leaving them ends it
        PostMessageW(g_hwnd, WM_CLOSE, 0, 0);
        if (game) SetForegroundWindow(game);
    } else if (game) {
        ShowWindow(g_hwnd, g_hidden_for_game ? SW_HIDE : SW_MINIMIZE);
        SetForegroundWindow(game);
    }
    build_menu();
    select_category(Text::settings_tab);
}

std::wstring back_to_game_value_text() { return tr(Text::back_to_game_value); }
