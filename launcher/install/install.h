// Installation: the installer runner under a job object, its output protocol and the
// shared progress record, the install, verify and DLC flow, and the progress screen.
#pragma once
#include "install/text.h"
#include <windows.h>
#include <cstdint>
#include <deque>
#include <functional>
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
// Signalled by the reader of the latest run as its very last step. The reader sets and
// closes its own handle to the event; this duplicate is the UI thread's to wait on.
extern HANDLE g_reader_done;

// --- runner (install/runner.cpp) ---
// Refuses while a run goes or an update runs (error: the update_running_text).
bool start_install(const std::wstring& pkg, std::wstring& error, const std::wstring& dlc);
// Ends every process of the installer's job with exit code 1, if a job exists.
void stop_installer();
// Waits up to ms for the reader thread of the latest run to finish; true once it has
// (or when there was no run).
bool wait_for_installer_reader(uint32_t ms);
// True while a run goes, and after it until poll_install has taken its result: a new
// run then would overwrite the record of the one the user has not yet heard about.
bool installer_running();

// --- protocol (install/protocol.cpp) ---
// Applies one output line (line end stripped) to the record; the caller holds its mutex.
void apply_line(InstallRecord& r, const std::wstring& line, uint32_t now);
// The start state of a run, as start_install sets it.
void reset_record(InstallRecord& r, uint32_t now);

// --- line splitting (install/line_splitter.cpp) ---
// The longest line kept whole, in bytes; the rest of a longer line is dropped.
constexpr size_t kMaxLineBytes = 64 * 1024;
// Output bytes not yet ended by a line feed, across reads of the pipe.
struct LineSplitter {
    std::string pending;
    bool overlong = false;  // pending holds the cut head of a line whose rest is dropped
};
// Appends one read's bytes and calls line(text, length) for every line now complete,
// its CR LF or LF stripped. Text after the last line feed waits for the next read.
void split_lines(LineSplitter& s, const char* data, size_t n, const std::function<void(const char*, size_t)>& line);

// --- installed state (install/installed.cpp) ---
// The built game in the release folder.
std::wstring game_exe_path();
bool game_installed();

// --- flow (install/flow.cpp) ---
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
// Draws the panel from one locked view of g_inst.
void draw_install_panel();
// What the panel shows, worked out from the record's figures.
std::wstring step_line(int32_t step, int32_t steps, const std::wstring& name);
float run_fraction(int32_t step, int32_t steps, double done, double total);
float step_fraction(double done, double total);
// "120 MB of 512 MB" above 4 MiB (GB, then TB, for figures past 7 digits), "12 of 40" otherwise.
std::wstring amounts_text(double done, double total);
// The time left in the step after elapsed_ms of it, with its three leading blanks, or
// empty while there is nothing to estimate from.
std::wstring estimate_text(double done, double total, uint32_t elapsed_ms);
// The panel's title: the run's kind, by g_installing_dlc.
std::wstring install_panel_title();
// "about 5 minutes left" (whole minutes, from 90 s on) or "under 2 minutes left"; empty
// beyond 99 hours or for a time that is no number.
std::wstring time_left_text(double seconds);
// A log line as drawn: 120 characters at most.
std::wstring log_row(const std::wstring& line);
