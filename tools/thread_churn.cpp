// Measurement driver: starts COUNT threads one after another, each of which takes a mutex and
// ends at once, and waits up to 10 s for each to have run before it starts the next. The way
// they start is the first argument: "detached" (a std::thread, detached), "joined" (a
// std::thread, joined) or "worker" (the launcher's start_worker). Prints how far it got; a run
// that stops says which thread never ran, and ends the process without its usual exit, which
// such a stop would block.
// usage: thread_churn.exe detached|joined|worker COUNT
#include "shell/shell.h"
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <mutex>
#include <thread>

static std::atomic<int> g_ran{0};
static std::mutex g_mutex;

static void body()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_ran++;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) return 2;
    std::wstring how = argv[1];
    int count = _wtoi(argv[2]);
    for (int i = 0; i < count; i++) {
        if (how == L"detached") std::thread(body).detach();
        else if (how == L"joined") std::thread(body).join();
        else start_worker(body);
        DWORD start = GetTickCount();
        while (g_ran <= i) {
            if (GetTickCount() - start > 10000) {
                printf("%ls: thread %d of %d never ran within 10 s\n", how.c_str(), i + 1, count);
                fflush(stdout);
                TerminateProcess(GetCurrentProcess(), 1);
            }
            Sleep(0);
        }
    }
    printf("%ls: all %d threads ran\n", how.c_str(), count);
    fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}
