// launcher.log: the queue the callers fill and the writer thread that empties it into the
// file, moving a full file aside to launcher.log.1.
#include "shell/log.h"
#include <cstdio>
#include <cwchar>

// a launcher whose log never starts (the tests, a start that hands over) keeps only the
// latest lines, and so does one whose drive has stopped answering
static const size_t kMaxQueued = 4096;

// --- lines ---

std::string utf8(const std::wstring& text)
{
    if (text.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text.data(), (int)text.size(), out.data(), n, nullptr, nullptr);
    return out;
}

std::string log_record(const SYSTEMTIME& when, const std::wstring& text)
{
    char stamp[32];
    snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u.%03u ", when.wYear, when.wMonth, when.wDay, when.wHour,
             when.wMinute, when.wSecond, when.wMilliseconds);
    std::string line = stamp + utf8(text);
    for (char& c : line)
        if (c == '\r' || c == '\n') c = ' ';
    return line + "\r\n";
}

bool log_must_rotate(uint64_t size, uint64_t adding) { return size > 0 && size + adding > kLogLimitBytes; }

std::wstring error_code_text(DWORD code) { return L"Windows error " + std::to_wstring(code); }

std::wstring hresult_text(HRESULT hr)
{
    wchar_t text[32];
    swprintf(text, 32, L"HRESULT 0x%08lX", (unsigned long)hr);
    return text;
}

std::wstring exit_code_text(uint32_t code)
{
    if (code < 0x80000000u) return std::to_wstring(code);
    wchar_t hex[16];
    swprintf(hex, 16, L"0x%08X", code);
    return std::to_wstring(code) + L" (" + hex + L")";
}

void log_line(const std::wstring& text)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::string line = log_record(now, text);
    {
        std::lock_guard<std::mutex> lock(g_log.mutex);
        if (g_log.stop) return;
        if (g_log.lines.size() >= kMaxQueued) {
            g_log.lines.pop_front();
            g_log.dropped++;
        }
        g_log.lines.push_back(std::move(line));
    }
    g_log.wake.notify_all();
}

void log_error(const std::wstring& text, DWORD code) { log_line(text + L" (" + error_code_text(code) + L")"); }

void log_hresult(const std::wstring& text, HRESULT hr) { log_line(text + L" (" + hresult_text(hr) + L")"); }

// --- the writer ---

static HANDLE open_for_append(const std::wstring& path)
{
    // shared every way, so the support file can read it and the rotation rename it
    return CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

static void append_lines(const std::wstring& path, const std::deque<std::string>& batch)
{
    HANDLE f = open_for_append(path);
    if (f == INVALID_HANDLE_VALUE) return;  // the drive is gone or read-only: the lines are dropped
    LARGE_INTEGER size{};
    GetFileSizeEx(f, &size);
    uint64_t at = (uint64_t)size.QuadPart;
    for (const std::string& line : batch) {
        if (log_must_rotate(at, line.size())) {
            CloseHandle(f);
            MoveFileExW(path.c_str(), (path + L".1").c_str(), MOVEFILE_REPLACE_EXISTING);
            f = open_for_append(path);
            if (f == INVALID_HANDLE_VALUE) return;
            size.QuadPart = 0;
            GetFileSizeEx(f, &size);  // 0, unless the rename failed and the old file stays
            at = (uint64_t)size.QuadPart;
            if (log_must_rotate(at, line.size())) break;  // it could not be moved: never past the bound
        }
        DWORD wrote = 0;
        if (!WriteFile(f, line.data(), (DWORD)line.size(), &wrote, nullptr)) break;
        at += wrote;
    }
    CloseHandle(f);
}

static void write_log()
{
    std::unique_lock<std::mutex> lock(g_log.mutex);
    for (;;) {
        g_log.wake.wait(lock, [] { return g_log.stop || (!g_log.lines.empty() && !g_log.path.empty()); });
        if (g_log.lines.empty() || g_log.path.empty()) {
            if (g_log.stop) break;
            continue;
        }
        std::deque<std::string> batch;
        batch.swap(g_log.lines);
        if (g_log.dropped) {
            // a gap in the log says so, for whoever reads it
            SYSTEMTIME now;
            GetLocalTime(&now);
            batch.push_front(log_record(now, std::to_wstring(g_log.dropped) +
                                                 L" earlier lines were let go: more came than the log could keep"));
            g_log.dropped = 0;
        }
        std::wstring path = g_log.path;
        g_log.writing = true;
        lock.unlock();
        append_lines(path, batch);
        lock.lock();
        g_log.writing = false;
        g_log.wake.notify_all();
    }
    // a stop before the log had a file: what was queued has nowhere to go
    g_log.lines.clear();
    g_log.wake.notify_all();
}

void start_log(const std::wstring& path)
{
    std::lock_guard<std::mutex> lock(g_log.mutex);
    g_log.path = path;
    g_log.stop = false;
    if (!g_log.writer.joinable()) g_log.writer = std::thread(write_log);
    g_log.wake.notify_all();
}

void stop_log()
{
    {
        std::lock_guard<std::mutex> lock(g_log.mutex);
        g_log.stop = true;
    }
    g_log.wake.notify_all();
    if (g_log.writer.joinable()) g_log.writer.join();
}

bool flush_log(uint32_t ms)
{
    std::unique_lock<std::mutex> lock(g_log.mutex);
    if (g_log.path.empty() || !g_log.writer.joinable()) return g_log.lines.empty();
    return g_log.wake.wait_for(lock, std::chrono::milliseconds(ms),
                               [] { return g_log.lines.empty() && !g_log.writing; });
}

LogQueue::~LogQueue() { stop_log(); }
