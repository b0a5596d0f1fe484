// DuskLauncher's entry point: becomes the one running launcher, finds the game folder,
// prepares drawing, the controller and the window, and runs the main loop.
#include "shell/shell.h"
#include "shell/gamepad.h"
#include "shell/idle.h"
#include "shell/log.h"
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
    // the manifest makes the process per-monitor DPI aware: SetProcessDpiAwarenessContext, which
    // only Windows 10 1703 and later have, would add nothing
    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

    // the log starts first, before the single-instance check, so that a start which only
    // hands over is in it too
    std::wstring exe = exe_path();
    g_root = find_game_root(exe);
    g_ini = release_path(kLauncherIni);
    start_log(release_path(kLauncherLog));
    log_start(command_line);
    if (FAILED(com)) log_hresult(L"could not initialise COM", com);

    bool settings = is_settings_start(command_line);
    bool after_update = is_after_update_start(command_line);
    if (is_finish_update_start(command_line)) {
        // the staged launcher of an update: it takes the old one's name and starts it, no more
        g_cut_after_step = cut_step_from_environment(L"DUSK_CUT_FINISH_AFTER_STEP");
        finish_launcher_swap(exe);
        stop_log();
        return 0;
    }
    g_single = CreateMutexW(nullptr, TRUE, kMutexName);
    DWORD mutex_error = GetLastError();
    if (!g_single) log_error(L"could not make the single-instance mutex", mutex_error);
    if (mutex_error == ERROR_ALREADY_EXISTS) {
        hand_over_to_running_launcher(settings);
        stop_log();
        return 0;
    }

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
    g_hwnd = make_main_window(instance);
    if (!g_hwnd) {
        // no display to show it on (or no resources left) for 5 s: a launcher nobody can see
        // or close must not go on running, holding the single-instance mutex
        shut_down();
        end_process(1);
    }
    if (settings) {
        g_started_for_settings = true;
        show_settings_overlay();
    } else {
        ShowWindow(g_hwnd, show);
    }

    g_idle.bounds = idle_bounds_from_environment();
    read_animation_setting();
    note_input();  // the start: the full rate for the first seconds
    run_main_loop();
    shut_down();
    end_process(0);
}
