// launcher.log: what a line looks like, the bound of 1 MB with the file before kept as
// launcher.log.1, lines logged before the log had its file, and a log that cannot be written.
#include "shell/log.h"
#include "shell/shell.h"
#include "support.h"
#include <gtest/gtest.h>

class launcher_log : public fresh_launcher {
  protected:
    TempDir dir;
    std::wstring path() const { return dir / L"launcher.log"; }
    void TearDown() override { stop_log(); }
};

TEST(log_record, starts_with_the_local_time_and_keeps_to_one_line)
{
    SYSTEMTIME t{};
    t.wYear = 2026, t.wMonth = 12, t.wDay = 31, t.wHour = 9, t.wMinute = 5, t.wSecond = 7, t.wMilliseconds = 42;
    EXPECT_EQ(log_record(t, L"update: unpacked 12 files"), "2026-12-31 09:05:07.042 update: unpacked 12 files\r\n");
    EXPECT_EQ(log_record(t, L"two\r\nlines\n"), "2026-12-31 09:05:07.042 two  lines \r\n");
    EXPECT_EQ(log_record(t, L"C:\\Spiele\\Dämmerung"), "2026-12-31 09:05:07.042 C:\\Spiele\\D\xC3\xA4mmerung\r\n")
        << "paths in UTF-8";
}

TEST(log_record, the_file_moves_aside_only_when_a_line_would_take_it_past_1_mb)
{
    EXPECT_FALSE(log_must_rotate(0, kLogLimitBytes + 10)) << "an empty file takes any line";
    EXPECT_FALSE(log_must_rotate(kLogLimitBytes - 10, 10));
    EXPECT_TRUE(log_must_rotate(kLogLimitBytes - 10, 11));
}

TEST_F(launcher_log, lines_logged_before_the_file_is_known_are_written_once_it_is)
{
    log_line(L"before");
    start_log(path());
    log_line(L"after");
    log_error(L"could not rename", 5);
    ASSERT_TRUE(flush_log(10000));
    std::vector<std::string> lines = lines_of(read_file(path()));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find(" before\r"), std::string::npos);
    EXPECT_NE(lines[1].find(" after\r"), std::string::npos);
    EXPECT_NE(lines[2].find(" could not rename (Windows error 5)\r"), std::string::npos);
}

TEST_F(launcher_log, stays_within_1_mb_and_keeps_the_one_before_as_launcher_log_1)
{
    start_log(path());
    std::wstring filler(200, L'x');
    for (int i = 0; i < 12000; i++) log_line(std::to_wstring(i) + L" " + filler);  // about 2.7 MB in all
    ASSERT_TRUE(flush_log(30000));
    std::string now = read_file(path()), before = read_file(path() + L".1");
    EXPECT_LE(now.size(), kLogLimitBytes);
    EXPECT_LE(before.size(), kLogLimitBytes);
    EXPECT_GT(before.size(), kLogLimitBytes - 400) << "a file is moved aside only when it is full";
    std::vector<std::string> lines = lines_of(now);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(" 11999 x"), std::string::npos) << "the newest line is in launcher.log";
    for (const std::string& line : lines_of(before))
        ASSERT_EQ(line.substr(line.size() - 202), " " + std::string(200, 'x') + "\r") << "no line cut: " << line;
}

TEST_F(launcher_log, a_log_that_cannot_be_written_is_dropped_without_a_fuss)
{
    start_log(dir / L"no such folder\\launcher.log");
    log_line(L"nowhere to go");
    EXPECT_TRUE(flush_log(10000));
    EXPECT_FALSE(file_exists(dir / L"no such folder\\launcher.log"));
    start_log(path());
    log_line(L"somewhere");
    ASSERT_TRUE(flush_log(10000));
    EXPECT_EQ(lines_of(read_file(path())).size(), 1u);
}
