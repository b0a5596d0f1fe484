// launcher.log: what a line looks like, the bound of 1 MB with the file before kept as
// launcher.log.1, lines logged before the log had its file, a log that cannot be written, and
// a line for each kind of event, from the real code that has it.
#include "shell/log.h"
#include "game/game.h"
#include "install/install.h"
#include "menu/catalogue.h"
#include "menu/model.h"
#include "menu/navigation.h"
#include "menu/package_browser.h"
#include "render/render.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "update/apply.h"
#include "update/download.h"
#include "update/update.h"
#include "support.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>

// Drives the log from single records up to the events of the whole launcher. Lines go into a queue
// with log_line, reach the file named by start_log, and are read back only after flush_log has
// returned true, since the writing happens apart from the caller. The fixture gives each test a
// folder of its own and stops the log in TearDown, which runs before that folder's object is
// destroyed. The last test plays real menu choices, installer runs and downloads in a fixed order
// and looks for the lines each one added.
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
    // CR and LF each become one space, so "\r\n" leaves two and the last "\n" leaves one. The only
    // line end is the record's own.
    EXPECT_EQ(log_record(t, L"two\r\nlines\n"), "2026-12-31 09:05:07.042 two  lines \r\n");
    EXPECT_EQ(log_record(t, L"C:\\Spiele\\Dämmerung"), "2026-12-31 09:05:07.042 C:\\Spiele\\D\xC3\xA4mmerung\r\n")
        << "paths in UTF-8";
}

TEST(log_record, the_file_moves_aside_only_when_a_line_would_take_it_past_1_mb)
{
    // The arguments are the file's size and the bytes to add. Reaching the limit exactly is
    // allowed, one byte more is not. An empty file takes even a line over the limit, as moving it
    // aside would gain no room.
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
    // lines_of leaves the "\r" on each line, so searching for it as well pins the text to the end
    // of the line.
    EXPECT_NE(lines[0].find(" before\r"), std::string::npos);
    EXPECT_NE(lines[1].find(" after\r"), std::string::npos);
    EXPECT_NE(lines[2].find(" could not rename (Windows error 5)\r"), std::string::npos);
}

TEST_F(launcher_log, lines_past_the_queue_go_oldest_first_and_the_log_says_how_many)
{
    // a log with no file yet, so nothing is written while they come: the queue keeps the
    // latest 4096
    start_log(L"");
    for (int i = 0; i < 5000; i++) log_line(L"line " + std::to_wstring(i));
    start_log(path());
    ASSERT_TRUE(flush_log(10000));
    std::vector<std::string> lines = lines_of(read_file(path()));
    ASSERT_EQ(lines.size(), 4097u);
    EXPECT_NE(lines[0].find(" 904 earlier lines were let go"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(" line 904\r"), std::string::npos) << lines[1];
    EXPECT_NE(lines.back().find(" line 4999\r"), std::string::npos);
}

TEST_F(launcher_log, stays_within_1_mb_and_keeps_the_one_before_as_launcher_log_1)
{
    start_log(path());
    std::wstring filler(200, L'x');
    // about 2.7 MB in all, a flush after each thousand lines so that none is let go however
    // late the writer is scheduled
    for (int i = 0; i < 12000; i++) {
        log_line(std::to_wstring(i) + L" " + filler);
        // A thousand lines stay well below the 4096 the queue holds.
        if (i % 1000 == 999) ASSERT_TRUE(flush_log(30000));
    }
    std::string now = read_file(path()), before = read_file(path() + L".1");
    EXPECT_LE(now.size(), kLogLimitBytes);
    EXPECT_LE(before.size(), kLogLimitBytes);
    // A record here is at most 232 bytes: 24 for the time and its space, up to 6 for the number
    // and its space, 200 of filler and 2 for the line end. A file moved aside for want of room
    // therefore ends less than 400 bytes short of the limit.
    EXPECT_GT(before.size(), kLogLimitBytes - 400) << "a file is moved aside only when it is full";
    std::vector<std::string> lines = lines_of(now);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(" 11999 x"), std::string::npos) << "the newest line is in launcher.log";
    // The last 202 characters are the space, the 200 of filler and the "\r". A record split
    // between the two files would lack some of them.
    for (const std::string& line : lines_of(before))
        ASSERT_EQ(line.substr(line.size() - 202), " " + std::string(200, 'x') + "\r") << "no line cut: " << line;
}

TEST_F(launcher_log, a_log_that_cannot_be_written_is_dropped_without_a_fuss)
{
    start_log(dir / L"no such folder\\launcher.log");
    log_line(L"nowhere to go");
    // The flush succeeds although nothing was written: a line that cannot be stored counts as
    // dealt with, so nobody waits for it. Unlike lines logged under an empty path, it is not kept
    // for the next file, which ends up with one line.
    EXPECT_TRUE(flush_log(10000));
    EXPECT_FALSE(file_exists(dir / L"no such folder\\launcher.log"));
    start_log(path());
    log_line(L"somewhere");
    ASSERT_TRUE(flush_log(10000));
    EXPECT_EQ(lines_of(read_file(path())).size(), 1u);
}

// --- a line for each kind of event ---

static std::wstring g_packages;  // where the package browser of the table looks
// A plain function cannot capture the test's folder, so it reads it from g_packages, which must be
// set before the package search starts.
static std::vector<SearchRoot> packages_root(const std::wstring&) { return {{g_packages, 1}}; }

TEST_F(launcher_log, every_kind_of_event_leaves_its_line)
{
    // the wait between retries, short, before anything reads it (the time-outs of a silent
    // service are logged in the end-to-end network tests, against the release stand-in)
    _wputenv(L"DUSK_NET_RETRY_FIRST_MS=1");
    TempDir release;
    start_menu_in(release.path());
    ASSERT_TRUE(make_release(release.path(), "say building\nexit 5\n"));
    write_file(release / L"version.txt", "0.0.7\n");
    install_game(release.path());
    g_packages = release / L"Downloads";
    write_file(g_packages + L"\\Duskmarrow.pkg", "PKG");
    g_search_roots = packages_root;
    start_log(path());
    // An earlier case may leave a message or another screen open, so the mode is set back to the
    // menu before the row is picked and the real key handler gets the key.
    auto choose = [](const wchar_t* category, const wchar_t* label) {
        g_mode = Mode::Menu;
        g_cat = category_index(category);
        g_cats[g_cat].sel = item_index(category, label);
        on_key(Key::Select);
    };
    // the game's end is logged by its watcher thread, whenever the game ends
    auto log_says = [&](const std::string& line) {
        // Tries for at least 30 seconds, 300 times 100 ms, and then gives up silently. The check
        // of the case's lines reports what is missing.
        for (int i = 0; i < 300 && read_file(path()).find(line) == std::string::npos; i++) {
            Sleep(100);
            flush_log(1000);
        }
    };

    struct Case {
        const char* what;
        std::function<void()> drive;
        std::vector<std::string> lines;  // each somewhere in what the case added to the log
    };
    // clang-format off
    const Case cases[] = {
        {"the start", [] { log_start(L"--settings --after-update"); },
         {"DuskLauncher 0.0.7 started in " + narrow(release.path()), "; release v0.0.7; Windows ", " dpi; switches: --settings --after-update"}},
        {"a menu choice and the message it shows", [&] { choose(L"System", L"About"); },
         {"chose System > About", "message \"About\": Duskmarrow Cellforge v0.0.7 A static"}},
        {"a question and its answer", [&] { choose(L"Installation", L"Install"); on_key(Key::Back); },
         {"chose Installation > Install", "question \"Install again?\": The game is already installed.", "answered No to \"Install again?\""}},
        {"a setting chosen", [] { open_choice(setting_position(L"Mode")); g_choice_sel = 1; store_choice(); },
         {"chose Screen: Fullscreen"}},
        {"the package chosen, by its path", [&] { choose(L"Installation", L"Game package"); let_package_search_end(); on_key(Key::Select); },
         {"chose Installation > Game package", "game package chosen: " + narrow(g_packages) + "\\Duskmarrow.pkg"}},
        {"an install run and its result", [&] { choose(L"Installation", L"Verify installation"); wait_for_install_end(); poll_install(); },
         {"installer started (process id ", "install.py\" \"--pkg=" + narrow(g_packages), "ended with exit code 5",
          "message \"Installation stopped\": Building the game failed."}},
        {"a game that cannot start", [] { play(); },
         {"could not start the game " + narrow(release.path()) + "\\build-mingw\\DuskCellforge.exe (Windows error "}},
        {"the game's start and its end",
         [&] { place_standin(release / L"build-mingw\\DuskCellforge.exe", "exit 3221225477\n"); play(); log_says("the game ended"); },
         {"the game started (process id ", "the game ended with exit code 3221225477 (0xC0000005)"}},
        {"an update stage with its figures", [] { std::wstring e; g_free_space = [](const std::wstring&) -> uint64_t { return 1000; }; room_for(5000, L"unpacking", e); },
         {"update: unpacking needs 5000 bytes on drive ", ", 1000 are free", "update: There is not enough free space"}},
        {"a failure with its HRESULT in hex", [] { create_factories(); g_hwnd = nullptr; create_render_target(); },
         {"could not make the render target; trying again each frame (HRESULT 0x8"}},
        {"the network's retries", [] { std::wstring e; std::string sha; download_package(L"127.0.0.254", L"/none", L"https://127.0.0.254/none", L"", g_upd.worker, sha, e); },
         {"download: https://127.0.0.254/none", "https: reaching 127.0.0.254 failed (Windows error 120", "download: retry 1 of 5 in 1 ms",
          "download: retry 5 of 5 in 16 ms", "download failed after 5 retries: Could not reach GitHub."}},
    };
    // clang-format on
    size_t seen = 0;
    for (const Case& c : cases) {
        c.drive();
        ASSERT_TRUE(flush_log(10000)) << c.what;
        // Only the text past the last case's end is searched, so an earlier case's line cannot
        // satisfy a later one. The offset needs the log to stay in one file throughout: after a
        // move to launcher.log.1 it would no longer fit.
        std::string all = read_file(path()), added = all.substr(seen);
        seen = all.size();
        for (const std::string& line : c.lines)
            EXPECT_NE(added.find(line), std::string::npos) << c.what << ": no \"" << line << "\" in\n" << added;
    }
}
