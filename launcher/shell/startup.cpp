// Start-up helpers, the orderly shutdown and the restart after an update.
#include "shell/shell.h"
#include "install/install.h"
#include "menu/navigation.h"
#include "render/render.h"
#include <cwchar>

HANDLE g_single = nullptr;
bool g_started_for_settings = false;
bool g_update_then_restart = false;

bool is_settings_start(const wchar_t* command_line)
{
    return command_line && wcsstr(command_line, L"--settings") != nullptr;
}

void hand_over_to_running_launcher(bool settings)
{
    HWND running = FindWindowW(kWindowClass, nullptr);
    if (!running) return;
    if (settings) {
        PostMessageW(running, kMsgShowSettings, 0, 0);
    } else {
        ShowWindow(running, SW_SHOW);
        SetForegroundWindow(running);
    }
}

void remove_old_executable(const std::wstring& exe)
{
    // Right after an update the launcher that started this one is still closing, running
    // from the .old file, which cannot go until that process has ended: give it a moment.
    std::wstring old = exe + L".old";
    for (int tries = 0; tries < 50; tries++) {
        if (DeleteFileW(old.c_str())) return;
        DWORD e = GetLastError();
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) return;
        Sleep(100);
    }
}

void restart_after_update()
{
    std::wstring exe = exe_path();
    if (g_single) {
        // let the new process become the single instance
        ReleaseMutex(g_single);
        CloseHandle(g_single);
        g_single = nullptr;
    }
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (CreateProcessW(exe.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, g_root.c_str(), &si, &pi)) {
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        PostMessageW(g_hwnd, WM_CLOSE, 0, 0);
        return;
    }
    // the mutex stays released for the rest of this run
    message(L"Updated", L"The new version is installed. Open the launcher again to use it.");
}

void shut_down()
{
    if (g_job) {
        CloseHandle(g_job);  // kill-on-close ends a running installer with it
        g_job = nullptr;
    }
    release_render_target();
    if (g_single) {
        CloseHandle(g_single);
        g_single = nullptr;
    }
    CoUninitialize();
}
