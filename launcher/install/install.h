// Installation: the installer runner under a job object, its output protocol and the
// shared progress record, the install, verify and DLC flow, and the progress screen.
#pragma once
#include <windows.h>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

// The installer's progress, filled by the reader thread; every field under mutex.
struct InstallRecord {
    std::mutex mutex;
    bool running = false;
    bool finished = false;
    uint32_t exit_code = 0;
    int32_t step = 0;
    int32_t steps = 0;
    std::wstring step_name;
    std::wstring error;
    double done = 0;
    double total = 0;
    uint32_t step_started = 0;
    std::deque<std::wstring> log;  // the last plain lines, oldest first, at most 5
};

extern InstallRecord g_inst;
extern HANDLE g_job;
extern bool g_installing_dlc;

// --- runner (install/runner.cpp) ---
bool start_install(const std::wstring& pkg, std::wstring& error, const std::wstring& dlc);
std::wstring quote(const std::wstring& s);
std::wstring widen(const std::string& s);
// Ends every process of the installer's job with exit code 1, if a job exists.
void stop_installer();
bool installer_running();

// --- protocol (install/protocol.cpp) ---
// Applies one output line (line end stripped) to the record; the caller holds its mutex.
void apply_line(InstallRecord& r, const std::wstring& line, uint32_t now);

// --- flow (install/flow.cpp) ---
bool game_installed();
void choose_package();
void do_install();
void add_dlc();
void poll_install();
std::wstring package_value_text();
std::wstring install_value_text();
void install_action();
// The result text of a failed run: base text by exit code, the error, the pointer to the log.
std::wstring failure_text(uint32_t exit_code, const std::wstring& error);

// --- progress screen (install/progress_screen.cpp) ---
void draw_install_panel();
