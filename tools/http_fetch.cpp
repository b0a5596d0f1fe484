// Benchmark driver: downloads one URL path with the launcher's own http_get, the way the
// update does (to a file, with progress), and prints what it took. With --bare it runs the
// plainest WinHTTP loop instead (1 MiB reads, no progress), the floor any WinHTTP client
// meets on this machine. With --update it runs the update thread's download instead, with
// its retries and resumption, into ROOT\cache\update\release.zip.
// usage: http_fetch.exe [--bare] HOST PATH OUTFILE
//        http_fetch.exe --update HOST PATH URL ROOT
// prints: bytes=N seconds=S peak_working_set=B peak_private=B error=TEXT
#include "update/update.h"
#include "update/download.h"
#include "shell/shell.h"
#include <windows.h>
#include <winhttp.h>
#include <psapi.h>
#include <cstdio>
#include <cwchar>
#include <vector>

static double bare_get(const wchar_t* host, const wchar_t* path, const wchar_t* file, std::wstring& error)
{
    double total = 0;
    HINTERNET s = WinHttpOpen(L"DuskLauncher", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0);
    HINTERNET c = s ? WinHttpConnect(s, host, INTERNET_DEFAULT_HTTPS_PORT, 0) : nullptr;
    HINTERNET r = c ? WinHttpOpenRequest(c, L"GET", path, nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                         WINHTTP_FLAG_SECURE)
                    : nullptr;
    HANDLE out = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (r && out != INVALID_HANDLE_VALUE && WinHttpSendRequest(r, WINHTTP_NO_ADDITIONAL_HEADERS, 0, nullptr, 0, 0, 0) &&
        WinHttpReceiveResponse(r, nullptr)) {
        std::vector<char> buf(1 << 20);
        DWORD got = 0, wrote = 0;
        while (WinHttpReadData(r, buf.data(), (DWORD)buf.size(), &got) && got > 0) {
            WriteFile(out, buf.data(), got, &wrote, nullptr);
            total += got;
        }
    } else {
        error = L"bare request failed";
    }
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (r) WinHttpCloseHandle(r);
    if (c) WinHttpCloseHandle(c);
    if (s) WinHttpCloseHandle(s);
    return total;
}

int wmain(int argc, wchar_t** argv)
{
    bool bare = argc > 1 && wcscmp(argv[1], L"--bare") == 0;
    bool update = argc > 1 && wcscmp(argv[1], L"--update") == 0;
    if (bare || update) {
        argv++;
        argc--;
    }
    if (argc < 4 || (update && argc < 5)) {
        fwprintf(stderr, L"usage: http_fetch [--bare] HOST PATH OUTFILE | --update HOST PATH URL ROOT\n");
        return 2;
    }
    if (update) {
        g_root = argv[4];
        prepare_download_folder(argv[3]);
    }
    LARGE_INTEGER freq, t0, t1;
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&t0);
    std::wstring error;
    double bytes = 0;
    if (bare) {
        bytes = bare_get(argv[1], argv[2], argv[3], error);
    } else if (update) {
        std::string sha256;
        download_package(argv[1], argv[2], argv[3], L"Downloading", 0, sha256, error);
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        bytes = g_upd.bytes_done;
    } else {
        http_get(argv[1], argv[2], error, argv[3], true);
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        bytes = g_upd.bytes_done;
    }
    QueryPerformanceCounter(&t1);
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    wprintf(L"bytes=%.0f seconds=%.4f peak_working_set=%llu peak_private=%llu error=%ls\n", bytes,
            (double)(t1.QuadPart - t0.QuadPart) / (double)freq.QuadPart, (unsigned long long)pmc.PeakWorkingSetSize,
            (unsigned long long)pmc.PeakPagefileUsage, error.empty() ? L"none" : error.c_str());
    return error.empty() ? 0 : 1;
}
