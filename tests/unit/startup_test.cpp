// Start-up and the restart: a second start handing over to the running launcher's window,
// the removal of the executable an update leaves behind, and the restart after an update.
// ctest: desktop
#include "install/install.h"
#include "menu/navigation.h"
#include "shell/log.h"
#include "shell/shell.h"
#include "support.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

// What the hand-over passed to AllowSetForegroundWindow, and whether 0x8002 was queued by then.
static std::vector<DWORD> g_allowed;
// record_allow overwrites this at each call, so after several hand-overs it tells only about the
// last one that passed the foreground on.
static bool g_posted_before_allowing = false;

// Stands in for AllowSetForegroundWindow through g_allow_foreground. It looks into the queue of
// the calling thread, so the order check works only when the window was made on the thread that
// calls the hand-over.
static BOOL WINAPI record_allow(DWORD process_id)
{
    g_allowed.push_back(process_id);
    MSG m;
    // PM_NOREMOVE leaves the message queued, since take_show_settings must still find it
    // afterwards.
    g_posted_before_allowing = PeekMessageW(&m, nullptr, kMsgShowSettings, kMsgShowSettings, PM_NOREMOVE) != 0;
    return TRUE;
}

// Takes a queued 0x8002 of this thread without dispatching it; true when there was one.
static bool take_show_settings()
{
    MSG m;
    if (!PeekMessageW(&m, nullptr, kMsgShowSettings, kMsgShowSettings, PM_REMOVE)) return false;
    EXPECT_EQ(m.wParam, 0u);
    EXPECT_EQ(m.lParam, 0);
    return true;
}

// The test plays both launchers in one process: g_hwnd is the running launcher's window and the
// call under test is the second start. The window belongs to the test's own thread in most tests,
// so a message posted to it can be taken from the queue without a message loop.
class hand_over : public ::testing::Test {
  protected:
    // Runs once per suite and not per test; making_the_window inherits it, so it runs for that
    // suite too.
    static void SetUpTestSuite() { register_window_class(GetModuleHandleW(nullptr)); }
    void SetUp() override
    {
        reset_launcher_state();
        g_allowed.clear();
        g_posted_before_allowing = false;
        // Must come after reset_launcher_state, which puts the real AllowSetForegroundWindow back.
        g_allow_foreground = record_allow;
    }
    void TearDown() override
    {
        // The window has to go here, because the next reset_launcher_state only clears g_hwnd and
        // would leave the window open for the next hand-over to find.
        if (g_hwnd) DestroyWindow(g_hwnd);
        g_hwnd = nullptr;
        MSG m;
        // All tests share this thread and its queue, so whatever is still queued is dropped
        // undispatched before the next test looks for messages.
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {}
    }
};

TEST_F(hand_over, a_settings_start_passes_the_foreground_on_before_it_posts_0x8002)
{
    g_hwnd = create_main_window(GetModuleHandleW(nullptr));
    ShowWindow(g_hwnd, SW_SHOW);
    hand_over_to_running_launcher(true);
    ASSERT_EQ(g_allowed.size(), 1u);
    EXPECT_EQ(g_allowed[0], GetCurrentProcessId()) << "the process of the running launcher's window";
    EXPECT_FALSE(g_posted_before_allowing) << "the right is passed before the launcher is woken";
    EXPECT_TRUE(take_show_settings());

    // g_allowed is not cleared in between, so a size that stays 1 shows that the plain start added
    // no entry.
    hand_over_to_running_launcher(false);
    EXPECT_EQ(g_allowed.size(), 1u) << "a plain start brings the window forward itself";
    EXPECT_FALSE(take_show_settings());
}

TEST_F(hand_over, a_plain_start_shows_a_hidden_or_minimised_launcher)
{
    g_hwnd = create_main_window(GetModuleHandleW(nullptr));
    const struct {
        int show;
        const char* what;
    } cases[] = {{SW_HIDE, "hidden"}, {SW_MINIMIZE, "minimised"}, {SW_SHOWNORMAL, "shown"}};
    for (const auto& c : cases) {
        ShowWindow(g_hwnd, SW_SHOWNORMAL);
        // Each case first returns to a normal window and then takes its own state, so hidden does
        // not carry over into minimised.
        ShowWindow(g_hwnd, c.show);
        hand_over_to_running_launcher(false);
        EXPECT_TRUE(IsWindowVisible(g_hwnd)) << c.what;
        // A minimised window still counts as visible to IsWindowVisible, so being restored needs a
        // check of its own.
        EXPECT_FALSE(IsIconic(g_hwnd)) << c.what;
        EXPECT_FALSE(take_show_settings()) << c.what;
    }
}

TEST_F(hand_over, a_second_start_waits_for_a_window_that_comes_late)
{
    // the running launcher has its mutex but is still starting: its window comes after 1.5 s
    std::atomic<bool> handed{false}, got{false};
    std::thread launcher([&] {
        // The 1.5 s lie well inside the 10000 ms wait that reset_launcher_state sets, so the
        // second start is still looking when the window appears.
        Sleep(1500);
        // The window is made, read and destroyed on this thread: messages posted to a window go to
        // the queue of the thread that made it, and only that thread may destroy it. Until handed
        // is set the thread handles no messages, so a hand-over that sent one and waited for the
        // answer would hang the test.
        HWND w = create_main_window(GetModuleHandleW(nullptr));
        while (!handed) Sleep(20);
        MSG m;
        got = PeekMessageW(&m, w, kMsgShowSettings, kMsgShowSettings, PM_REMOVE) != 0;
        DestroyWindow(w);
    });
    hand_over_to_running_launcher(true);
    // Set only after the hand-over has returned, so a single look at the queue is enough: what was
    // posted is already there.
    handed = true;
    launcher.join();
    EXPECT_TRUE(got) << "0x8002 reached the window made after the second start began";
    EXPECT_EQ(g_allowed.size(), 1u);
}

TEST_F(hand_over, a_second_start_that_never_finds_a_window_gives_up_and_does_nothing)
{
    TempDir dir;
    start_log(dir / L"launcher.log");
    // Shortens the wait from 10000 ms for both starts below; the next reset_launcher_state
    // restores it.
    g_window_wait_ms = 300;
    hand_over_to_running_launcher(true);
    hand_over_to_running_launcher(false);
    EXPECT_TRUE(g_allowed.empty());
    EXPECT_FALSE(take_show_settings());
    stop_log();
    // the lines the tests before logged were waiting for a file too: only these count
    std::string log = read_file(dir / L"launcher.log");
    // Each search begins one character after the last match, so two starts that each wrote the
    // line give 2.
    size_t ends = 0;
    for (size_t at = 0; (at = log.find("no window of it came within 300 ms; this start ends", at)) != std::string::npos;
         at++)
        ends++;
    EXPECT_EQ(ends, 2u) << "each start says why it ended:\n" << log;
}

// The window made by a stand-in that refuses it with the codes given first, one per attempt.
static std::vector<DWORD> g_refusals;
// Counts refused and successful calls alike: three refusals and then a window make 4.
static size_t g_attempts = 0;

static HWND refuse_then_make(HINSTANCE instance)
{
    if (g_attempts < g_refusals.size()) {
        // The code is set right before returning, so that no other system call can replace it
        // before the caller reads GetLastError.
        SetLastError(g_refusals[g_attempts++]);
        return nullptr;
    }
    g_attempts++;
    return create_main_window(instance);
}

// Adds a log in a folder of its own to the hand_over fixture. g_refusals is not reset here, so
// every test must set it, even to an empty list.
class making_the_window : public hand_over {
  protected:
    TempDir dir;
    void SetUp() override
    {
        hand_over::SetUp();
        g_attempts = 0;
        start_log(dir / L"launcher.log");
    }
    void TearDown() override
    {
        // The log stops before the fixture is destroyed, because dir then deletes the folder that
        // holds launcher.log.
        stop_log();
        hand_over::TearDown();
    }
    // the log's lines about the attempts (the window once made has a line of its own)
    std::vector<std::string> log()
    {
        // The log is still open while it is read, so its lines must first have been flushed to the
        // file.
        EXPECT_TRUE(flush_log(10000));
        std::vector<std::string> attempts;
        for (const std::string& line : lines_of(read_file(dir / L"launcher.log")))
            if (line.find("the window") != std::string::npos) attempts.push_back(line);
        return attempts;
    }
};

TEST_F(making_the_window, a_refused_window_is_tried_again_and_each_new_code_is_logged)
{
    g_window_retry = {20, 5000};
    // Attempt 1 logs 1400, attempt 2 repeats the code and logs nothing, attempt 3 logs 8 and
    // attempt 4 makes the window, which gives three lines for four attempts.
    g_refusals = {1400, 1400, 8};
    g_hwnd = make_main_window(GetModuleHandleW(nullptr), refuse_then_make);
    ASSERT_NE(g_hwnd, nullptr);
    EXPECT_EQ(g_attempts, 4u);
    std::vector<std::string> lines = log();
    ASSERT_EQ(lines.size(), 3u) << "the same code twice is one line";
    EXPECT_NE(lines[0].find(" the window could not be made at attempt 1, after "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(" ms (Windows error 1400)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(" the window could not be made at attempt 3, after "), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(" ms (Windows error 8)"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(" the window was made at attempt 4, after "), std::string::npos) << lines[2];
}

TEST_F(making_the_window, a_window_made_at_once_logs_no_attempt)
{
    g_refusals = {};
    g_hwnd = make_main_window(GetModuleHandleW(nullptr), refuse_then_make);
    ASSERT_NE(g_hwnd, nullptr);
    EXPECT_TRUE(log().empty());
}

TEST_F(making_the_window, a_window_never_made_is_given_up_once_the_time_is_over_saying_why)
{
    // the real bound, 5 s, is the end-to-end start without a display
    g_window_retry = {20, 300};
    // The supply is meant to outlast the 300 ms, so that create_main_window is never reached. As
    // the code stays 1400, only the first refusal is logged, and the second line is the one about
    // giving up.
    g_refusals = std::vector<DWORD>(1000, 1400);
    EXPECT_EQ(make_main_window(GetModuleHandleW(nullptr), refuse_then_make), nullptr);
    std::vector<std::string> lines = log();
    ASSERT_EQ(lines.size(), 2u);
    const std::string& last = lines[1];
    size_t at = last.find(" gave up making the window after ");
    ASSERT_NE(at, std::string::npos) << last;
    int attempts = 0, ms = 0;
    // Scanning starts at the phrase itself, past whatever the log puts in front of it; the result
    // 2 means both numbers were read.
    ASSERT_EQ(sscanf(last.c_str() + at, " gave up making the window after %d attempts in %d ms", &attempts, &ms), 2);
    EXPECT_EQ((size_t)attempts, g_attempts);
    EXPECT_GE(attempts, 2);
    EXPECT_GE(ms, 300);
    // lines_of cuts at the line feed and keeps the carriage return, so the \r proves that nothing
    // follows the code.
    EXPECT_NE(last.find("; the last failed with Windows error 1400\r"), std::string::npos) << last;
}

TEST(start_switches, settings_and_the_start_after_an_update_are_found_in_the_command_line)
{
    const struct {
        const wchar_t* line;
        bool settings, after_update;
    } cases[] = {
        {L"", false, false},
        {nullptr, false, false},
        {L"--settings", true, false},
        {L"--after-update", false, true},
        {L"x --settings --after-update", true, true},
        {L"--SETTINGS", false, false},
    };
    for (const auto& c : cases) {
        // A std::wstring cannot be built from a null pointer, so the case without a command line
        // is named by hand.
        EXPECT_EQ(is_settings_start(c.line), c.settings) << (c.line ? narrow(c.line) : "(none)");
        EXPECT_EQ(is_after_update_start(c.line), c.after_update) << (c.line ? narrow(c.line) : "(none)");
    }
}

// ---------------------------------------------------------------------------
// the old executable
// ---------------------------------------------------------------------------

TEST(old_executable, a_read_only_old_file_goes_at_once_on_any_start)
{
    for (bool after_update : {false, true}) {
        TempDir dir;
        std::wstring exe = dir / L"DuskLauncher.exe", old = exe + L".old";
        write_file(old, "MZ the launcher before the update");
        ASSERT_TRUE(SetFileAttributesW(old.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
        // Proves that the set-up has an effect: if a plain DeleteFileW worked here, the removal
        // below would show nothing about read-only files.
        ASSERT_FALSE(DeleteFileW(old.c_str())) << "the system refuses to delete a read-only file";
        remove_old_executable(exe, after_update);
        EXPECT_FALSE(file_exists(old)) << (after_update ? "after an update" : "a plain start");
        remove_old_executable(exe, after_update);  // nothing left: nothing happens
    }
}

// A file held open without sharing, as a process running from it holds its image, and let
// go after ms on another thread.
struct HeldFile {
    // Must stay declared before releaser: members are initialised in this order, and the thread
    // closes this handle.
    HANDLE file;
    std::thread releaser;
    HeldFile(const std::wstring& path, DWORD ms)
        : file(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)), releaser([this, ms] {
              Sleep(ms);
              CloseHandle(file);
          })
    {
    }
    // Waits until the file is released, so the thread never outlives the object whose member it
    // uses.
    ~HeldFile() { releaser.join(); }
};

TEST(old_executable, only_the_start_after_an_update_waits_for_an_old_file_still_in_use)
{
    for (bool after_update : {false, true}) {
        SCOPED_TRACE(after_update ? "after an update" : "a plain start");
        TempDir dir;
        std::wstring exe = dir / L"DuskLauncher.exe", old = exe + L".old";
        write_file(old, "MZ");
        {
            // The block ends the hold before the file is looked for. A plain start returns within
            // the 500 ms and leaves the file behind, while the start after an update must outlast
            // them.
            HeldFile held(old, 500);
            ASSERT_NE(held.file, INVALID_HANDLE_VALUE);
            remove_old_executable(exe, after_update);
        }
        // a plain start tried once and went on; the one after an update waited for the release
        EXPECT_EQ(file_exists(old), !after_update);
    }
}

// ---------------------------------------------------------------------------
// the restart after an update
// ---------------------------------------------------------------------------

class restart : public ::testing::Test {
  protected:
    void SetUp() override
    {
        reset_launcher_state();
        use_root(dir.path());
        // The test holds the mutex as the running launcher does. CreateMutexW also succeeds when
        // the name exists, and only GetLastError tells the two apart.
        g_single = CreateMutexW(nullptr, TRUE, kMutexName);
        ASSERT_NE(g_single, nullptr);
        ASSERT_NE(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS) << "another launcher runs in the test prefix";
    }
    void TearDown() override
    {
        // Closes the mutex only when the test ended before restart_after_update had let go of it.
        if (g_single) CloseHandle(g_single);
        g_single = nullptr;
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {}
    }
    // The mutex is free for a new launcher: creating it finds no other holder.
    static bool mutex_released()
    {
        // A named mutex exists as long as some handle to it is open, so a fresh creation shows
        // that g_single was really closed and not just set to null. The probe closes its own
        // handle again, or it would hold the name itself.
        HANDLE m = CreateMutexW(nullptr, TRUE, kMutexName);
        bool fresh = m && GetLastError() != ERROR_ALREADY_EXISTS;
        if (m) CloseHandle(m);
        return fresh;
    }
    TempDir dir;
};

TEST_F(restart, the_new_executable_starts_in_the_release_folder_told_that_it_follows_an_update)
{
    // the interpreter stand-in plays the new launcher: it records how it was started
    std::wstring exe = dir / L"new\\DuskLauncher.exe";
    ASSERT_TRUE(place_standin(exe, "exit 0\n"));
    restart_after_update(exe);
    EXPECT_EQ(g_single, nullptr);
    EXPECT_TRUE(mutex_released());
    MSG m;
    EXPECT_TRUE(PeekMessageW(&m, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE)) << "this launcher closes";
    EXPECT_EQ(g_mode, Mode::Menu);
    // the file may be there before its last line is
    std::string args;
    // Waits at most 1500 times 20 ms, which is 30 s, for the switch that ends the record;
    // read_file gives an empty string while the file is missing.
    for (int i = 0; i < 1500 && args.find("--after-update\n") == std::string::npos; i++) {
        Sleep(20);
        args = read_file(dir / L"new\\args.txt");
    }
    // The first line is skipped and the rest must match exactly, so any further argument fails the
    // test. Without a line break npos + 1 wraps to 0 and the whole text is compared.
    EXPECT_EQ(args.substr(args.find('\n') + 1), narrow(exe) + "\n--after-update\n");
}

TEST_F(restart, a_new_executable_that_cannot_start_says_updated_and_leaves_the_mutex_released)
{
    // Nothing was put in this folder, so the process cannot be created.
    restart_after_update(dir / L"missing\\DuskLauncher.exe");
    EXPECT_EQ(g_mode, Mode::Message);
    EXPECT_EQ(g_msg_title, L"Updated");
    EXPECT_EQ(g_msg_text, L"The new version is installed. Open the launcher again to use it.");
    EXPECT_EQ(g_single, nullptr);
    EXPECT_TRUE(mutex_released()) << "the next start becomes the launcher";
    MSG m;
    EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_CLOSE, WM_CLOSE, PM_REMOVE)) << "this launcher stays open";
}
