// Measures the installer runner: plays the stand-in's scenario of a release folder once
// through start_install (pipe, reader thread, protocol) and once with its output going to
// NUL, and prints both times and the lines per second of each.
// usage: bench_install.exe RELEASE-DIR LINES
#include "install/install.h"
#include "shell/shell.h"
#include <cstdio>
#include <cstdlib>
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

static double run_to_nul()
{
    std::wstring cmd = quote(g_root + L"\\python\\python.exe") + L" -u " + quote(g_root + L"\\tools\\install.py");
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = nul;
    si.hStdError = nul;
    PROCESS_INFORMATION pi = {};
    std::vector<wchar_t> line(cmd.begin(), cmd.end());
    line.push_back(0);
    LARGE_INTEGER t0;
    QueryPerformanceCounter(&t0);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, g_root.c_str(), &si,
                        &pi)) {
        fprintf(stderr, "could not start the stand-in\n");
        exit(2);
    }
    WaitForSingleObject(pi.hProcess, INFINITE);
    double t = seconds_since(t0);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(nul);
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
    double nul = run_to_nul();
    double piped = run_through_launcher();
    printf("to NUL:         %8.3f s  %12.0f lines/s\n", nul, lines / nul);
    printf("through reader: %8.3f s  %12.0f lines/s\n", piped, lines / piped);
    printf("ratio:          %8.3f\n", piped / nul);
    return 0;
}
