// The launcher's own log, launcher.log in the release folder: one line per event, with the
// local time, for whoever helps a player find out what happened. Callers only queue a line;
// a writer thread of the log's own puts it on disk, so no frame waits on the drive, and a
// write that fails is dropped. Nothing secret and no contents of the player's files go in
// (paths are fine).
#pragma once
#include <windows.h>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

// The largest the log grows to before it is moved to launcher.log.1 (replacing that one).
constexpr uint64_t kLogLimitBytes = 1024 * 1024;

// The queue between the callers and the writer, and where it writes.
struct LogQueue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::string> lines;  // UTF-8, time stamp and line end included
    uint64_t dropped = 0;           // the oldest lines let go since the writer last took some
    std::wstring path;              // empty until start_log; lines queued before wait for it
    bool writing = false;           // the writer is busy with lines it has taken
    bool stop = false;
    std::thread writer;
    ~LogQueue();  // writes what is queued and joins the writer
};
extern LogQueue g_log;

// Starts writing to path (g_root\launcher.log); what was logged before is written then.
void start_log(const std::wstring& path);
// Writes what is queued and ends the writer; a later line starts nothing.
void stop_log();
// Waits (at most ms) until every line queued so far is on disk or dropped; true if so.
bool flush_log(uint32_t ms);

// Queues one line. The local time of the call is put before it.
void log_line(const std::wstring& text);
// The same with the Windows error code after it: "text (Windows error 5)".
void log_error(const std::wstring& text, DWORD code);
// The same with a COM or Direct2D result: "text (HRESULT 0x887A0005)".
void log_hresult(const std::wstring& text, HRESULT hr);
// "Windows error 5", the way every log line names an error code, and "HRESULT 0x887A0005".
std::wstring error_code_text(DWORD code);
std::wstring hresult_text(HRESULT hr);
// A process's exit code: "3", or "3221225477 (0xC0000005)" for the NTSTATUS of a crash.
std::wstring exit_code_text(uint32_t code);

// UTF-16 as UTF-8, as the log's lines and the support file's texts are written.
std::string utf8(const std::wstring& text);

// The pure parts, for tests: a line as it goes into the file (local time first, one line:
// any line break inside the text becomes a space), and whether a file of size bytes must
// be moved aside before a line of adding bytes goes in.
std::string log_record(const SYSTEMTIME& when, const std::wstring& text);
bool log_must_rotate(uint64_t size, uint64_t adding);
