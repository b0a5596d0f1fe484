// Tells a soak test what a running process holds, for every process of an image name:
// "pid=N private=BYTES committed=BYTES working=BYTES threads=N handles=N types=T:N,..." on
// one line each. Wine answers GetProcessHandleCount with 0 and PrivateUsage with 0, so the
// handles are counted from the system's handle table instead (NtQuerySystemInformation),
// with a count per object type so that a leak shows what it leaks, and "committed" adds up
// the process's committed private memory region by region, which is what private bytes
// means on Windows. A figure that cannot be read is -1.
// usage: process_probe IMAGE.exe      (exit code 1 when no such process runs)
#include "process_figures.h"
#include <psapi.h>
#include <cstdio>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: process_probe IMAGE.exe\n");
        return 2;
    }
    std::map<ULONG_PTR, std::map<USHORT, int>> census;
    bool have_census = figures::handle_census(census);

    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return 1;
    PROCESSENTRY32W pe = {};
    pe.dwSize = sizeof pe;
    int found = 0;
    for (BOOL more = Process32FirstW(snap, &pe); more; more = Process32NextW(snap, &pe)) {
        if (_wcsicmp(pe.szExeFile, argv[1]) != 0) continue;
        found++;
        long long priv = -1, committed = -1, working = -1;
        HANDLE p = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pe.th32ProcessID);
        if (p) {
            PROCESS_MEMORY_COUNTERS_EX pmc = {};
            pmc.cb = sizeof pmc;
            if (GetProcessMemoryInfo(p, (PROCESS_MEMORY_COUNTERS*)&pmc, sizeof pmc)) {
                priv = (long long)pmc.PrivateUsage;
                working = (long long)pmc.WorkingSetSize;
            }
            committed = figures::committed_private(p);
            CloseHandle(p);
        }
        int handles = -1;
        std::wstring types;
        if (have_census) {
            handles = 0;
            for (auto& [type, n] : census[pe.th32ProcessID]) {
                handles += n;
                wchar_t part[32];
                swprintf(part, 32, L"%s%u:%d", types.empty() ? L"" : L",", (unsigned)type, n);
                types += part;
            }
        }
        printf("pid=%lu private=%lld committed=%lld working=%lld threads=%lu handles=%d types=%ls\n", pe.th32ProcessID,
               priv, committed, working, pe.cntThreads, handles, types.empty() ? L"-" : types.c_str());
    }
    CloseHandle(snap);
    fflush(stdout);
    return found ? 0 : 1;
}
