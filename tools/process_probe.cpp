// Tells a soak test what a running process holds, for every process of an image name:
// "pid=N private=BYTES committed=BYTES working=BYTES threads=N handles=N types=T:N,..." on
// one line each. Wine answers GetProcessHandleCount with 0 and PrivateUsage with 0, so the
// handles are counted from the system's handle table instead (NtQuerySystemInformation),
// with a count per object type so that a leak shows what it leaks, and "committed" adds up
// the process's committed private memory region by region, which is what private bytes
// means on Windows. A figure that cannot be read is -1.
// usage: process_probe IMAGE.exe      (exit code 1 when no such process runs)
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>
#include <cstdio>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

typedef LONG(WINAPI* NtQuerySystemInformationFn)(ULONG info_class, void* info, ULONG size, ULONG* needed);

// the extended handle table (class 64): process ids and handle values at full width
struct HandleEntry {
    void* object;
    ULONG_PTR pid;
    ULONG_PTR value;
    ULONG access;
    USHORT back_trace;
    USHORT type;
    ULONG attributes;
    ULONG reserved;
};
struct HandleTable {
    ULONG_PTR count;
    ULONG_PTR reserved;
    HandleEntry entries[1];
};

static const ULONG kSystemExtendedHandleInformation = 64;
static const LONG kInfoLengthMismatch = (LONG)0xC0000004;

// Handles per process id and per type, or false when the table cannot be read.
static bool handle_census(std::map<ULONG_PTR, std::map<USHORT, int>>& census)
{
    auto query = (NtQuerySystemInformationFn)(void*)GetProcAddress(GetModuleHandleW(L"ntdll.dll"),
                                                                     "NtQuerySystemInformation");
    if (!query) return false;
    std::vector<unsigned char> buf(1 << 20);
    for (int tries = 0; tries < 8; tries++) {
        ULONG needed = 0;
        LONG status = query(kSystemExtendedHandleInformation, buf.data(), (ULONG)buf.size(), &needed);
        if (status == kInfoLengthMismatch) {
            buf.resize(needed > buf.size() ? needed + 65536 : buf.size() * 2);
            continue;
        }
        if (status < 0) return false;
        const HandleTable* t = (const HandleTable*)buf.data();
        for (ULONG_PTR i = 0; i < t->count; i++) census[t->entries[i].pid][t->entries[i].type]++;
        return true;
    }
    return false;
}

// The committed private memory of a process, walked region by region.
static long long committed_private(HANDLE p)
{
    long long sum = 0;
    MEMORY_BASIC_INFORMATION m;
    for (char* at = nullptr; VirtualQueryEx(p, at, &m, sizeof m) == sizeof m; at = (char*)m.BaseAddress + m.RegionSize) {
        if (m.State == MEM_COMMIT && m.Type == MEM_PRIVATE) sum += (long long)m.RegionSize;
        if (m.RegionSize == 0) break;
    }
    return sum;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: process_probe IMAGE.exe\n");
        return 2;
    }
    std::map<ULONG_PTR, std::map<USHORT, int>> census;
    bool have_census = handle_census(census);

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
            committed = committed_private(p);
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
               priv, committed, working,
               pe.cntThreads, handles, types.empty() ? L"-" : types.c_str());
    }
    CloseHandle(snap);
    fflush(stdout);
    return found ? 0 : 1;
}
