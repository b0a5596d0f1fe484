// What a process holds, read the same way by the soak's probe and by the leak tests:
// committed private memory region by region, handles from the system's handle table (Wine
// answers GetProcessHandleCount with 0), threads from a Toolhelp snapshot.
#pragma once
#include <windows.h>
#include <tlhelp32.h>
#include <map>
#include <vector>

namespace figures {

// The committed private memory of a process: what private bytes means on Windows.
inline long long committed_private(HANDLE process)
{
    long long sum = 0;
    MEMORY_BASIC_INFORMATION m;
    for (char* at = nullptr; VirtualQueryEx(process, at, &m, sizeof m) == sizeof m;
         at = (char*)m.BaseAddress + m.RegionSize) {
        if (m.State == MEM_COMMIT && m.Type == MEM_PRIVATE) sum += (long long)m.RegionSize;
        if (m.RegionSize == 0) break;
    }
    return sum;
}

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

// Handles per process id and per object type; false when the table cannot be read.
inline bool handle_census(std::map<ULONG_PTR, std::map<USHORT, int>>& census)
{
    auto query =
        (NtQuerySystemInformationFn)(void*)GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation");
    if (!query) return false;
    const ULONG kExtendedHandleInformation = 64;
    const LONG kInfoLengthMismatch = (LONG)0xC0000004;
    std::vector<unsigned char> buf(1 << 20);
    for (int tries = 0; tries < 8; tries++) {
        ULONG needed = 0;
        LONG status = query(kExtendedHandleInformation, buf.data(), (ULONG)buf.size(), &needed);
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

// The handles of one process, -1 when the table cannot be read.
inline int handle_count(DWORD pid)
{
    std::map<ULONG_PTR, std::map<USHORT, int>> census;
    if (!handle_census(census)) return -1;
    int n = 0;
    for (auto& kv : census[pid]) n += kv.second;
    return n;
}

inline int thread_count(DWORD pid)
{
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 te = {};
    te.dwSize = sizeof te;
    int n = 0;
    for (BOOL more = Thread32First(snap, &te); more; more = Thread32Next(snap, &te))
        if (te.th32OwnerProcessID == pid) n++;
    CloseHandle(snap);
    return n;
}

}  // namespace figures
