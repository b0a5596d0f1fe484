// Start-up helpers, the orderly shutdown and the restart after an update.
#include "shell/shell.h"
#include "install/install.h"
#include "install/package_search.h"
#include "menu/navigation.h"
#include "render/render.h"
#include "shell/log.h"
#include "shell/pacing.h"
#include "shell/support_file.h"
#include "shell/system.h"
#include "update/update.h"
#include "update/moves.h"
#include "texts/texts.h"
#include <cwchar>

static bool has_switch(const wchar_t* command_line, const wchar_t* name)
{
    return command_line && wcsstr(command_line, name) != nullptr;
}

bool is_settings_start(const wchar_t* command_line) { return has_switch(command_line, L"--settings"); }

bool is_after_update_start(const wchar_t* command_line) { return has_switch(command_line, kAfterUpdateSwitch); }

bool is_finish_update_start(const wchar_t* command_line) { return has_switch(command_line, kFinishUpdateSwitch); }

void log_start(const wchar_t* command_line)
{
    std::wstring release = version_text();
    log_line(L"DuskLauncher " + launcher_version() + L" started in " + g_root + L" (process id " +
             std::to_wstring(GetCurrentProcessId()) + L"); release " +
             (release.empty() ? std::wstring(L"unknown (no version.txt)") : release) + L"; " + system_text() + L"; " +
             std::to_wstring(system_dpi()) + L" dpi; switches: " +
             (command_line && *command_line ? command_line : L"none"));
}

// The running launcher takes the mutex first and makes its window a moment later, longer
// while it waits for the old executable to go: a start in between waits for the window.
static HWND wait_for_running_window()
{
    uint32_t start = GetTickCount();
    for (;;) {
        if (HWND w = FindWindowW(kWindowClass, nullptr)) return w;
        if (GetTickCount() - start >= g_window_wait_ms) return nullptr;
        Sleep(100);
    }
}

void hand_over_to_running_launcher(bool settings)
{
    HWND running = wait_for_running_window();
    if (!running) {
        log_line(L"another launcher holds the single instance, but no window of it came within " +
                 std::to_wstring(g_window_wait_ms) + L" ms; this start ends");
        return;
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(running, &pid);
    std::wstring which = L"the running launcher (process id " + std::to_wstring(pid) + L")";
    if (settings) {
        // Windows lets only the foreground process bring another forward. The game, in front,
        // started this process, which may pass that right on to the launcher it wakes.
        if (pid && g_allow_foreground) g_allow_foreground(pid);
        if (PostMessageW(running, kMsgShowSettings, 0, 0))
            log_line(L"handed over: asked " + which + L" for the game's settings");
        else log_error(L"could not ask " + which + L" for the game's settings", GetLastError());
    } else {
        // SW_SHOW alone leaves a minimised window minimised
        ShowWindow(running, IsIconic(running) ? SW_RESTORE : SW_SHOW);
        bool front = SetForegroundWindow(running);
        log_line(L"handed over: brought " + which + L" forward" +
                 (front ? L"" : L", though Windows kept another window in front"));
    }
}

void remove_old_executable(const std::wstring& exe, bool after_update)
{
    std::wstring old = exe + L".old";
    // the rename that made it keeps the attributes: a read-only launcher leaves a read-only .old
    SetFileAttributesW(old.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Right after an update the launcher that started this one is still closing, running
    // from the .old file, which cannot go until that process has ended: give it a moment.
    // Any other start tries once, so a file that cannot go never delays it.
    int tries = after_update ? 50 : 1;
    for (int i = 0; i < tries; i++) {
        if (DeleteFileW(old.c_str())) {
            log_line(L"removed " + old + L", left by an update");
            return;
        }
        DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return;
        if (i + 1 < tries) Sleep(100);
        else log_error(L"could not remove " + old + L"; it is held open", e);
    }
}

void restart_after_update() { restart_after_update(exe_path()); }

void restart_after_update(const std::wstring& exe)
{
    if (g_single) {
        // let the new process become the single instance
        ReleaseMutex(g_single);
        CloseHandle(g_single);
        g_single = nullptr;
    }
    // the new launcher waits beside this one and takes its name once this process has ended;
    // the switch tells a launcher started under its own name that this one may still be closing
    std::wstring staged = staged_launcher();
    if (staged.empty() ? start_launcher(exe, kAfterUpdateSwitch) : start_launcher(staged, kFinishUpdateSwitch)) {
        log_line(L"restarting after the update");
        PostMessageW(g_hwnd, WM_CLOSE, 0, 0);
        return;
    }
    // the mutex stays released for the rest of this run
    message(tr(Text::updated_title), tr(Text::updated_text));
}

void shut_down()
{
    if (g_job) {
        CloseHandle(g_job);  // kill-on-close ends a running installer with it
        g_job = nullptr;
    }
    // the reader then sees the pipe close and records the end in g_inst: not while the
    // globals it locks are being destroyed
    wait_for_installer_reader(2000);
    // the package search's workers are not waited for: a drive may never answer
    stop_package_search();
    release_render_target();
    release_drawing_caches();
    release_frame_timer();
    if (g_single) {
        CloseHandle(g_single);
        g_single = nullptr;
    }
    // a support file being written gets a while to end; its side file is cleared by the next
    bool support_done = wait_for_support_file(kSupportQuitWaitMs);
    if (!support_done) log_line(L"the support file is still being written; the launcher ends without it");
    log_line(L"closed");
    stop_log();
    CoUninitialize();
}

void end_process(UINT code)
{
    // Everything the launcher keeps is written and closed by now (shut_down: the log, COM, the
    // support file's wait), but not everything is stopped: detached workers may still run (the
    // update's and the check's threads, the game's watcher, a search waiting on a drive), and
    // under Wine the renderer's own native threads (llvmpipe's) do not stop for the DLLs'
    // detach and the libraries' destructors that ExitProcess runs; now and then that ended the
    // launcher with a segmentation fault after its last log line. TerminateProcess ends every
    // thread at once and runs none of that.
    TerminateProcess(GetCurrentProcess(), code);
    ExitProcess(code);  // only if the termination could not be started
}
