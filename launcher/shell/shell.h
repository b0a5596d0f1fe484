// The application shell: start-up, the single instance, the game folder, the main loop,
// the window and its procedure. Every path the launcher uses is release_path(...) in g_root.
#pragma once
#include "shell/layout.h"
#include <windows.h>
#include <cstdint>
#include <functional>
#include <string>

// The screen that is up; it decides what a frame shows and what a key does.
enum class Mode : int32_t {
    Menu = 0,
    Installing = 1,
    Message = 2,
    Confirm = 3,
    Choice = 4,
    Updating = 5,
    Browse = 6,   // the package browser over the menu
    Backups = 7,  // the list of the saves' backups over the menu
};

// private messages of the launcher window
constexpr UINT kMsgGameEnded = WM_APP + 1;     // 0x8001, posted by the game watcher
constexpr UINT kMsgShowSettings = WM_APP + 2;  // 0x8002, posted by a launcher started with --settings

constexpr const wchar_t* kMutexName = L"DuskCellforgeLauncher";
constexpr const wchar_t* kWindowClass = L"DuskLauncher";
constexpr const wchar_t* kWindowTitle = L"Duskmarrow - Cellforge";

extern Mode g_mode;
extern HANDLE g_single;
extern std::wstring g_root;
extern std::wstring g_ini;
extern bool g_started_for_settings;
extern HWND g_hwnd;
extern bool g_update_then_restart;

// --- paths (shell/paths.cpp; the release folder's names in shell/layout.h) ---
// a\b: the one way a path is put together.
std::wstring join_path(const std::wstring& a, const std::wstring& b);
// g_root\name, or g_root\name\inner.
std::wstring release_path(const wchar_t* name, const wchar_t* inner = nullptr);
// folder\tools\install.py, the file that makes a folder a release folder.
std::wstring installer_script(const std::wstring& folder);
std::wstring parent_dir(const std::wstring& path);
std::wstring base_name(const std::wstring& path);
// A directory of the same name counts as missing, everywhere in the launcher.
bool file_exists(const std::wstring& path);
bool dir_exists(const std::wstring& path);
// The running executable's full path (260 characters at most).
std::wstring exe_path();
// The release folder: the first of the executable's folder, its parent and its
// grandparent that holds tools\install.py; the executable's folder otherwise.
std::wstring find_game_root(const std::wstring& exe);

// --- workers (shell/worker.cpp) ---
// Runs work on a thread of its own, which nobody waits for. The jobs the launcher starts and
// forgets (the release check, the update, Previous version and Restore saves, the installer's
// reader, the game's watcher, the support file) go through it. When no thread can be made the
// work runs on the calling one, and the log says so.
void start_worker(std::function<void()> work);

// --- start-up and shutdown (shell/startup.cpp) ---
// The switch of the start that follows an update's restart.
constexpr const wchar_t* kAfterUpdateSwitch = L"--after-update";
// The switch of the staged launcher started to take the old one's name (update/moves.h).
constexpr const wchar_t* kFinishUpdateSwitch = L"--finish-update";
typedef BOOL(WINAPI* AllowForegroundFn)(DWORD process_id);
// What the hand-over calls to pass on the foreground (AllowSetForegroundWindow), and how
// long it waits for the running launcher's window (10 s).
extern AllowForegroundFn g_allow_foreground;
extern uint32_t g_window_wait_ms;

// The line every start writes first: the launcher's and the release's versions, Windows' or
// Wine's, the system DPI and the switches it was started with.
void log_start(const wchar_t* command_line);
bool is_settings_start(const wchar_t* command_line);
bool is_after_update_start(const wchar_t* command_line);
bool is_finish_update_start(const wchar_t* command_line);
// The second-instance path: waits for the running launcher's window, then hands over to it.
void hand_over_to_running_launcher(bool settings);
// Deletes exe's ".old"; after an update's restart it retries for up to 5 s.
void remove_old_executable(const std::wstring& exe, bool after_update);
// Starts the new executable after the rebuild that follows an update and closes this one.
void restart_after_update();
// The same with the executable to start.
void restart_after_update(const std::wstring& exe);
// Ends the installer, stops the package search, lets a support file finish for a while,
// releases the drawing, the mutex and COM, and closes the log.
void shut_down();
// Ends the launcher once shut_down has run, whatever its workers are doing.
[[noreturn]] void end_process(UINT code);

// --- main loop (shell/loop.cpp) ---
// One pass: pump, polls, then pad and frame while the window shows. False once WM_QUIT came.
bool main_loop_pass();
void run_main_loop();
bool window_is_showing();
// The mode to come back to from a dialog or into the overlay: the update panel stays up
// while an update runs, so nothing the menu starts can cut into it.
Mode menu_mode();

// --- window (shell/window.cpp) ---
void register_window_class(HINSTANCE instance);
// The window, sized and centred within the work area of the monitor it opens on, hidden; one
// try: null, with GetLastError's code, when it cannot be made.
HWND create_main_window(HINSTANCE instance);
// How often and how long the launcher tries to make its window (every 250 ms for 5 s): the
// first start in a new compatibility-layer prefix, or a display server starting or resetting,
// refuses windows for a moment.
struct WindowRetry {
    uint32_t every_ms;
    uint32_t for_ms;
};
extern WindowRetry g_window_retry;
// Tries make (create_main_window) until it gives a window or g_window_retry.for_ms has passed.
// The log gets each new error code, the attempt that worked after a failure, and a give-up
// with its attempts, time and last code.
HWND make_main_window(HINSTANCE instance, HWND (*make)(HINSTANCE) = create_main_window);
LRESULT CALLBACK wndproc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
// The click of a left button and a move of the mouse, in client pixels (menu/mouse.h).
void click_at(int x, int y);
void mouse_moved_to(int x, int y);
// 0x8001: the game has ended, come back.
void come_back_from_game();
// WM_CLOSE while installing asks first.
void ask_stop_and_quit();
// WM_CLOSE: asks first while installing, while a download can be stopped, or while an update
// changes the release folder; closes the window otherwise.
void ask_before_closing();
