// The installer's output line protocol: "@step", "@progress" and "@error" lines carry its
// state, every other non-empty line is log text. Applies one line to a progress record.
#include "install/install.h"
#include "texts/texts.h"
#include <cmath>
#include <cwchar>
#include <utility>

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

// A decimal number as the installer writes one: digits, a point, an exponent. swscanf also
// takes "nan", "inf" and hexadecimal floats, which no count of units is.
static bool decimal(const std::wstring& line, int from, int to)
{
    for (int i = from; i < to; i++)
        if (!std::wcschr(L"0123456789.eE+-", line[i])) return false;
    return true;
}

// False when the line is no progress line: not two numbers, or numbers that are not finite
// or are negative.
static bool apply_progress(InstallRecord& r, const std::wstring& line)
{
    double done = 0, total = 0;
    int a0 = 0, a1 = 0, b0 = 0, b1 = 0;
    if (swscanf(line.c_str() + 10, L" %n%lf%n %n%lf%n", &a0, &done, &a1, &b0, &total, &b1) != 2) return true;
    if (!decimal(line, 10 + a0, 10 + a1) || !decimal(line, 10 + b0, 10 + b1)) return false;
    if (!std::isfinite(done) || !std::isfinite(total) || done < 0 || total < 0 || std::signbit(done) ||
        std::signbit(total))
        return false;
    r.done = done;
    r.total = total;
    return true;
}

static void add_log_line(InstallRecord& r, const std::wstring& line)
{
    if (r.log.size() < 5) {
        r.log.push_back(line);
        return;
    }
    // the oldest line goes; its string takes the new text without a fresh allocation
    std::wstring reused = std::move(r.log.front());
    r.log.pop_front();
    reused.assign(line);
    r.log.push_back(std::move(reused));
    while (r.log.size() > 5) r.log.pop_front();
}

void apply_line(InstallRecord& r, const std::wstring& line, uint32_t now)
{
    if (starts_with(line, L"@step ", 6)) {
        apply_step(r, line, now);
    } else if (starts_with(line, L"@progress ", 10)) {
        if (!apply_progress(r, line)) add_log_line(r, line);
    } else if (starts_with(line, L"@error ", 7)) {
        r.error = line.substr(7);
    } else if (!line.empty() && line[0] != L'@') {
        add_log_line(r, line);
    }
}

void reset_record(InstallRecord& r, uint32_t now)
{
    r.running = true;
    r.finished = false;
    r.exit_code = 0;
    r.step = 0;
    r.steps = 0;
    r.step_name = tr(Text::starting_step);
    r.error.clear();
    r.log.clear();
    r.done = 0;
    r.total = 0;
    r.step_started = now;
}
