// Background work started and forgotten: each job runs, however soon the one before it ended.
#include "shell/shell.h"
#include "support.h"
#include <gtest/gtest.h>
#include <atomic>

TEST(start_worker, three_thousand_jobs_that_end_at_once_all_run)
{
    // one started after another that has just ended, on one core so that a job often ends
    // before start_worker returns: a detached std::thread here stopped the process from
    // making threads within a few thousand
    DWORD_PTR mine = 0, all = 0;
    ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &mine, &all));
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), mine & (~mine + 1)));
    std::atomic<int> ran{0};
    for (int i = 0; i < 3000; i++) {
        start_worker([&ran] { ran++; });
        DWORD start = GetTickCount();
        while (ran <= i && GetTickCount() - start < 10000) Sleep(0);
        ASSERT_EQ(ran.load(), i + 1) << "job " << i << " did not run within 10 s";
    }
    SetProcessAffinityMask(GetCurrentProcess(), mine);
}
