// The installer's output line protocol: "@step", "@progress" and "@error" lines carry its
// state, every other non-empty line is log text. Applies one line to a progress record.
#include "install/install.h"
#include <cwchar>

// The launcher never calls setlocale, so the C runtime stays in the "C" locale and
// swscanf reads a full stop as the decimal separator whatever the user's region says.

static bool starts_with(const std::wstring& s, const wchar_t* prefix, size_t n)
{
    return s.size() >= n && s.compare(0, n, prefix) == 0;
}

static void apply_step(InstallRecord& r, const std::wstring& line, uint32_t now)
{
    int n = 0, count = 0, consumed = 0;
    wchar_t id[64];
    if (swscanf(line.c_str() + 6, L"%d %d %63ls %n", &n, &count, id, &consumed) < 3) return;
    r.step = n;
    r.steps = count;
    size_t name_at = 6 + (size_t)consumed;
    r.step_name = name_at < line.size() ? line.substr(name_at) : std::wstring();
    r.done = 0;
    r.total = 0;
    r.step_started = now;
}

static void apply_progress(InstallRecord& r, const std::wstring& line)
{
    double done = 0, total = 0;
    if (swscanf(line.c_str() + 10, L"%lf %lf", &done, &total) != 2) return;
    r.done = done;
    r.total = total;
}

void apply_line(InstallRecord& r, const std::wstring& line, uint32_t now)
{
    if (starts_with(line, L"@step ", 6)) {
        apply_step(r, line, now);
    } else if (starts_with(line, L"@progress ", 10)) {
        apply_progress(r, line);
    } else if (starts_with(line, L"@error ", 7)) {
        r.error = line.substr(7);
    } else if (!line.empty() && line[0] != L'@') {
        r.log.push_back(line);
        while (r.log.size() > 5) r.log.pop_front();
    }
}

void reset_record(InstallRecord& r, uint32_t now)
{
    r.running = true;
    r.finished = false;
    r.exit_code = 0;
    r.step = 0;
    r.steps = 0;
    r.step_name = L"Starting";
    r.error.clear();
    r.log.clear();
    r.done = 0;
    r.total = 0;
    r.step_started = now;
}
