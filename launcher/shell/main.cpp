// DuskLauncher's entry point: becomes the one running launcher, finds the game folder,
// prepares drawing, the controller and the window, and runs the main loop.
#include "shell/shell.h"
#include "shell/gamepad.h"
#include "shell/log.h"
#include "shell/system.h"
#include "game/game.h"
#include "menu/catalogue.h"
#include "menu/model.h"
#include "render/render.h"
#include "settings/settings.h"
#include "texts/language.h"
#include "update/moves.h"
#include "update/update.h"
#include <objbase.h>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int show)
{
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

    bool settings = is_settings_start(command_line);
    bool after_update = is_after_update_start(command_line);
    if (is_finish_update_start(command_line)) {
        // the staged launcher of an update: it takes the old one's name and starts it, no more
        std::wstring staged = exe_path();
        g_root = find_game_root(staged);
        start_log(release_path(kLauncherLog));
        g_cut_after_step = cut_step_from_environment(L"DUSK_CUT_FINISH_AFTER_STEP");
        finish_launcher_swap(staged);
        stop_log();
        return 0;
    }
    g_single = CreateMutexW(nullptr, TRUE, kMutexName);
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        hand_over_to_running_launcher(settings);
        return 0;
    }

    std::wstring exe = exe_path();
    g_root = find_game_root(exe);
    g_ini = release_path(kLauncherIni);
    start_log(release_path(kLauncherLog));
    log_line(L"DuskLauncher " + launcher_version() + L" started in " + g_root + L"; release " + version_text() + L"; " +
             system_text() + L"; " + std::to_wstring(GetDpiForSystem()) + L" dpi; switches: " +
             (command_line && *command_line ? command_line : L"none"));
    std::wstring staged = settle_changes_at_start(exe);
    if (!staged.empty()) {
        // a finished update's launcher waits for this one to end, to take its name
        ReleaseMutex(g_single);
        CloseHandle(g_single);
        g_single = nullptr;
        start_launcher(staged, kFinishUpdateSwitch);
        stop_log();
        return 0;
    }
    use_language(chosen_language());
    build_settings();
    remove_old_executable(exe, after_update);
    load_controller();
    create_factories();
    build_menu();
    g_cat_pos = (float)g_cat;

    register_window_class(instance);
    g_hwnd = create_main_window(instance);
    if (!g_hwnd) {
        // no display to show it on (or no resources left): a launcher nobody can see or close
        // must not go on running, holding the single-instance mutex
        shut_down();
        return 1;
    }
    if (settings) {
        g_started_for_settings = true;
        show_settings_overlay();
    } else {
        ShowWindow(g_hwnd, show);
    }

    g_t0 = GetTickCount();
    run_main_loop();
    shut_down();
    return 0;
}
