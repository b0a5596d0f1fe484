// Measures the installer runner: plays the stand-in's scenario of a release folder once
// through start_install (pipe, reader thread, protocol) and once with its output going to
// NUL, and prints both times and the lines per second of each.
// usage: bench_install.exe RELEASE-DIR LINES [ROUNDS]
#include "install/install.h"
#include "shell/shell.h"
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <vector>

static double seconds_since(LARGE_INTEGER t0)
{
    LARGE_INTEGER t1, f;
    QueryPerformanceCounter(&t1);
    QueryPerformanceFrequency(&f);
    return double(t1.QuadPart - t0.QuadPart) / double(f.QuadPart);
}

static double run_through_launcher()
{
    LARGE_INTEGER t0;
    QueryPerformanceCounter(&t0);
    std::wstring error;
    if (!start_install(L"", error, L"")) {
        fwprintf(stderr, L"start_install: %ls\n", error.c_str());
        exit(2);
    }
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(g_inst.mutex);
            if (g_inst.finished) break;
        }
        Sleep(1);
    }
    return seconds_since(t0);
}

// The stand-in started on the installer's command line, its output going to out.
static PROCESS_INFORMATION start_standin(HANDLE out)
{
    std::wstring cmd = quote(g_root + L"\\python\\python.exe") + L" -u " + quote(g_root + L"\\tools\\install.py");
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = out;
    si.hStdError = out;
    PROCESS_INFORMATION pi = {};
    std::vector<wchar_t> line(cmd.begin(), cmd.end());
    line.push_back(0);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, g_root.c_str(), &si,
                        &pi)) {
        fprintf(stderr, "could not start the stand-in\n");
        exit(2);
    }
    CloseHandle(pi.hThread);
    return pi;
}

static double run_to_nul()
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER t0;
    QueryPerformanceCounter(&t0);
    PROCESS_INFORMATION pi = start_standin(nul);
    WaitForSingleObject(pi.hProcess, INFINITE);
    double t = seconds_since(t0);
    CloseHandle(pi.hProcess);
    CloseHandle(nul);
    return t;
}

// The same pipe and 4096-byte reads as the runner, the bytes thrown away: what the pipe
// itself costs.
static double run_to_bare_pipe()
{
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE read_end, write_end;
    CreatePipe(&read_end, &write_end, &sa, 0);
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    LARGE_INTEGER t0;
    QueryPerformanceCounter(&t0);
    PROCESS_INFORMATION pi = start_standin(write_end);
    CloseHandle(write_end);
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(read_end, buf, sizeof buf, &got, nullptr) && got > 0) {}
    WaitForSingleObject(pi.hProcess, INFINITE);
    double t = seconds_since(t0);
    CloseHandle(pi.hProcess);
    CloseHandle(read_end);
    return t;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: bench_install RELEASE-DIR LINES\n");
        return 2;
    }
    g_root = argv[1];
    double lines = _wtof(argv[2]);
    int rounds = argc > 3 ? _wtoi(argv[3]) : 3;
    // best of a few rounds of each, interleaved, so a busy moment of the machine hits both
    double nul = 1e9, bare = 1e9, piped = 1e9;
    for (int i = 0; i < rounds; i++) {
        nul = std::min(nul, run_to_nul());
        bare = std::min(bare, run_to_bare_pipe());
        piped = std::min(piped, run_through_launcher());
        std::lock_guard<std::mutex> lock(g_inst.mutex);
        g_inst.finished = false;  // taken, so the next start is allowed
    }
    printf("to NUL:                 %8.3f s  %12.0f lines/s\n", nul, lines / nul);
    printf("to a pipe, bytes only:  %8.3f s  %12.0f lines/s\n", bare, lines / bare);
    printf("through the reader:     %8.3f s  %12.0f lines/s\n", piped, lines / piped);
    printf("ratio reader / NUL:     %8.3f\n", piped / nul);
    printf("ratio reader / pipe:    %8.3f\n", piped / bare);
    return 0;
}
