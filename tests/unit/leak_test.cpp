// Repeated work leaves nothing behind: a hundred installer runs through the real runner and
// a hundred release checks' fetches from the loopback service end with no more handles,
// threads or memory than after the first few.
// ctest: desktop (starts installers, binds port 443)
// ctest: release server
#include "install/install.h"
#include "menu/navigation.h"
#include "shell/shell.h"
#include "support.h"
#include "update/update.h"
#include "../../tools/process_figures.h"
#include <gtest/gtest.h>
#include <iostream>
#include <thread>

struct Figures {
    int handles;
    int threads;
    long long committed;
};

// Measured once the workers of the last round have had time to end.
static Figures now()
{
    Sleep(300);
    DWORD pid = GetCurrentProcessId();
    return {figures::handle_count(pid), figures::thread_count(pid), figures::committed_private(GetCurrentProcess())};
}

static void expect_no_growth(const Figures& base, const Figures& half, const Figures& end, const char* what)
{
    ASSERT_GE(base.handles, 0) << "the handle table cannot be read";
    // one run's leak would show ninety times over; a handle or a thread of the last round
    // may still be on its way out
    EXPECT_LE(end.handles, base.handles + 3) << what;
    EXPECT_LE(end.threads, base.threads + 1) << what;
    // The committed total may step up once, at any time, on a loaded machine (once 3 MB over
    // a hundred fetches, about three thread stacks' worth, with no handle or thread more at
    // the end); a run's leak grows in both halves of the runs alike.
    long long first = half.committed - base.committed, second = end.committed - half.committed;
    EXPECT_FALSE(first > 128 * 1024 && second > 128 * 1024)
        << what << ": " << first << " bytes more in the first half, then " << second << " in the second";
}

static const int kRuns = 100;
static const int kWarmup = 10;  // the job, the console and their like are made on first use
static const int kHalf = kWarmup + (kRuns - kWarmup) / 2;

TEST(repeated_work, a_hundred_installer_runs_leave_no_handles_threads_or_memory_behind)
{
    reset_launcher_state();
    TempDir dir;
    ASSERT_TRUE(make_release(dir.path(), "say @step 1 2 check Checking the package\nsay @progress 1 2\nsay a log line\n"
                                         "say @error The stand-in stops here\nexit 3\n"));

    Figures base{}, half{};
    for (int i = 0; i < kRuns; i++) {
        if (i == kWarmup) base = now();
        if (i == kHalf) half = now();
        // Wine's process creation fails now and then on a loaded machine; that is the machine's,
        // not a leak, so the start is tried again, and said
        std::wstring error;
        bool started = start_install(L"", error, L"");
        for (int attempt = 2; attempt <= 3 && !started; attempt++) {
            std::cout << "run " << i << ": " << narrow(error) << " Trying again." << std::endl;
            Sleep(500);
            started = start_install(L"", error, L"");
        }
        ASSERT_TRUE(started) << narrow(error);
        DWORD deadline = GetTickCount() + 30000;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(g_inst.mutex);
                if (g_inst.finished) break;
            }
            ASSERT_LT((int)(GetTickCount() - deadline), 0) << "run " << i << " did not end";
            Sleep(5);
        }
        g_mode = Mode::Installing;
        poll_install();
        ASSERT_EQ(g_msg_title, L"Installation stopped") << "run " << i;
    }
    expect_no_growth(base, half, now(), "after a hundred installer runs");
}

TEST(repeated_work, a_hundred_release_fetches_leave_no_handles_threads_or_memory_behind)
{
    reset_launcher_state();
    write_file(build_dir() + L"\\release-server\\control.json", R"({"tag": "v0.0.8"})");
    Figures base{}, half{};
    for (int i = 0; i < kRuns; i++) {
        if (i == kWarmup) base = now();
        if (i == kHalf) half = now();
        ReleaseAnswer r;
        std::wstring error;
        // each on a thread of its own, as the check runs
        std::thread([&] { r = read_release(http_get(L"localhost", kUpdatePath, error, L"", false)); }).join();
        ASSERT_EQ(error, L"") << "fetch " << i;
        ASSERT_EQ(r.tag, "v0.0.8") << "fetch " << i;
    }
    expect_no_growth(base, half, now(), "after a hundred release fetches");
}
