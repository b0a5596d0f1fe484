// The installer runner: starts the bundled interpreter on tools\install.py inside one job
// object, and a reader thread that turns its output into lines for the progress record.
#include "install/install.h"
#include "shell/log.h"
#include "shell/shell.h"
#include "texts/texts.h"
#include "update/update.h"
#include <utility>
#include <vector>

static std::wstring find_interpreter()
{
    for (const std::wstring& path : {release_path(kPythonFolder, kPythonExe), release_path(kVenvPython)})
        if (file_exists(path)) return path;
    return {};
}

// Reads the output until every write end is closed, then records the exit code. The
// pipe stays open while any child that inherited the write end lives, so the end of a
// run is the end of the installer and of everything it left behind.
static void read_installer_output(HANDLE out, HANDLE process, HANDLE done)
{
    DWORD pid = GetProcessId(process);
    LineSplitter splitter;
    std::wstring line;  // reused for every line
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(out, buf, sizeof buf, &got, nullptr) && got > 0) {
        split_lines(splitter, buf, got, [&line](const char* text, size_t len) {
            widen_into(line, text, len);
            uint32_t now = GetTickCount();
            std::lock_guard<std::mutex> lock(g_inst.mutex);
            apply_line(g_inst, line, now);
        });
    }
    CloseHandle(out);
    WaitForSingleObject(process, INFINITE);
    DWORD code = 1;
    if (!GetExitCodeProcess(process, &code)) code = 1;
    CloseHandle(process);
    log_line(L"installer (process id " + std::to_wstring(pid) + L") ended with exit code " + exit_code_text(code));
    {
        std::lock_guard<std::mutex> lock(g_inst.mutex);
        g_inst.running = false;
        g_inst.finished = true;
        g_inst.exit_code = code;
    }
    if (done) {
        SetEvent(done);
        CloseHandle(done);
    }
}

static void ensure_job()
{
    if (g_job) return;
    g_job = CreateJobObjectW(nullptr, nullptr);
    if (!g_job) {
        log_error(L"could not make the installer's job object", GetLastError());
        return;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(g_job, JobObjectExtendedLimitInformation, &limits, sizeof limits))
        log_error(L"could not set the installer's job object to end with the launcher", GetLastError());
}

bool start_install(const std::wstring& pkg, std::wstring& error, const std::wstring& dlc)
{
    // one run at a time: the callers bring the user to the running one instead
    if (installer_running()) {
        error = tr(Text::installer_running_text);
        return false;
    }
    // nor over a release that an update is rewriting
    if (update_running()) {
        error = tr(Text::update_running_text);
        return false;
    }
    std::wstring python = find_interpreter();
    if (python.empty()) {
        error = tr(Text::python_missing_text, {{L"path", join_path(kPythonFolder, kPythonExe)}});
        return false;
    }
    std::wstring cmd = quote(python) + L" -u " + quote(installer_script(g_root));
    if (!pkg.empty()) cmd += L" " + quote(L"--pkg=" + pkg);
    if (!dlc.empty()) cmd += L" " + quote(L"--dlc=" + dlc);
    g_installing_dlc = !dlc.empty();

    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &sa, 0)) {
        log_error(L"could not make the installer's pipe", GetLastError());
        error = tr(Text::installer_not_started_text);
        return false;
    }
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = write_end;
    si.hStdError = write_end;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi = {};
    std::vector<wchar_t> writable(cmd.begin(), cmd.end());
    writable.push_back(L'\0');
    if (!CreateProcessW(nullptr, writable.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr,
                        g_root.c_str(), &si, &pi)) {
        log_error(L"could not start the installer: " + cmd, GetLastError());
        CloseHandle(read_end);
        CloseHandle(write_end);
        error = tr(Text::installer_not_started_text);
        return false;
    }
    CloseHandle(write_end);
    log_line(std::wstring(L"installer started") + (dlc.empty() ? L"" : L" to add a DLC") + L" (process id " +
             std::to_wstring(pi.dwProcessId) + L"): " + cmd);

    // assigned while still suspended, so whatever it starts is born inside the job
    ensure_job();
    if (g_job && !AssignProcessToJobObject(g_job, pi.hProcess))
        log_error(L"could not put the installer in its job object", GetLastError());
    ResumeThread(pi.hThread);
    CloseHandle(pi.hThread);

    {
        std::lock_guard<std::mutex> lock(g_inst.mutex);
        reset_record(g_inst, GetTickCount());
    }
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (g_reader_done) CloseHandle(g_reader_done);
    g_reader_done = nullptr;
    if (done)
        DuplicateHandle(GetCurrentProcess(), done, GetCurrentProcess(), &g_reader_done, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
    HANDLE process = pi.hProcess;
    start_worker([read_end, process, done] { read_installer_output(read_end, process, done); });
    return true;
}

bool wait_for_installer_reader(uint32_t ms)
{
    return !g_reader_done || WaitForSingleObject(g_reader_done, ms) == WAIT_OBJECT_0;
}

void stop_installer()
{
    if (!g_job) return;
    if (TerminateJobObject(g_job, 1)) log_line(L"the installer is stopped");
    else log_error(L"could not stop the installer", GetLastError());
}

bool installer_running()
{
    std::lock_guard<std::mutex> lock(g_inst.mutex);
    return g_inst.running || g_inst.finished;
}
