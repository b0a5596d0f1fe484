// Background work on a Windows thread of its own, its handle closed at once. Not a detached
// std::thread: under Wine, with MinGW's threads library, a thread that ended before its maker
// had detached it now and then kept the loader lock as it ended, spinning for good, so that
// no thread of the process could start or end again; the launcher then hung, even at exit.
#include "shell/shell.h"
#include "shell/log.h"
#include <memory>

static DWORD WINAPI run_work(void* param)
{
    std::unique_ptr<std::function<void()>> work((std::function<void()>*)param);
    (*work)();
    return 0;
}

void start_worker(std::function<void()> work)
{
    auto* owned = new std::function<void()>(std::move(work));
    HANDLE thread = CreateThread(nullptr, 0, run_work, owned, 0, nullptr);
    if (thread) {
        CloseHandle(thread);
        return;
    }
    log_error(L"could not start a thread; its work runs on the calling one", GetLastError());
    run_work(owned);
}
