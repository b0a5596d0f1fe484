// The installer runner and the install flow against the project's interpreter stand-in
// (build/tools/python.exe): real pipes, a real job object, real child processes.
#include "install/install.h"
#include "menu/catalogue.h"
#include "menu/model.h"
#include "menu/navigation.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support.h"
#include "update/update.h"
#include <gtest/gtest.h>
#include <psapi.h>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// A release folder whose python\python.exe plays the given scenario.
struct Release {
    TempDir dir;
    // standin: the console stand-in, or "tools\\gui\\python.exe" for the GUI-subsystem one
    explicit Release(const std::string& scenario, const std::wstring& interpreter = L"python\\python.exe",
                     const std::wstring& standin = L"tools\\python.exe")
    {
        // EXPECT and not ASSERT, because googletest's fatal checks return from the function and
        // can't be used in a constructor.
        EXPECT_TRUE(make_release(dir.path(), scenario, interpreter, standin));
    }
    // the tokens the stand-in was started with
    std::vector<std::string> tokens(const std::wstring& interpreter_dir = L"python")
    {
        // args.txt lies beside the interpreter that ran, so the folder asked for also proves which
        // one was started.
        std::vector<std::string> lines = lines_of(read_file(dir / (interpreter_dir + L"\\args.txt")));
        if (!lines.empty()) lines.erase(lines.begin());  // the raw command line
        return lines;
    }
    DWORD pid_in(const std::wstring& rel) { return strtoul(read_file(dir / rel).c_str(), nullptr, 10); }
};

// Looks every 20 ms for about 30 seconds (1500 times). The last look decides, so a file that
// arrives at the very end still counts.
bool wait_for_file(const std::wstring& path)
{
    for (int i = 0; i < 1500 && !file_exists(path); i++) Sleep(20);
    return file_exists(path);
}

// A process that has ended, by its id (an id no longer found has ended too).
bool process_ended(DWORD pid)
{
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!h) return true;
    bool ended = WaitForSingleObject(h, 15000) == WAIT_OBJECT_0;
    CloseHandle(h);
    return ended;
}

// Ends a run in two steps: the wait for its recorded end, then poll_install, which turns that end
// into the mode and the message texts. The order matters: polled too early, there is no end to
// report.
void take_result()
{
    wait_for_install_end();
    poll_install();
}

}  // namespace

// The runner and the flow start from the launcher as it starts.
class runner : public ::testing::Test {
  protected:
    // Mode, record, job handle and messages are globals shared by all tests in the process, so
    // each test must begin from a reset.
    void SetUp() override { reset_launcher_state(); }
    // Starts a run with neither a package nor a DLC, as Verify does.
    static bool start_plain_run()
    {
        std::wstring error;
        return start_install(L"", error, L"");
    }
};
class flow : public runner {};

TEST_F(runner, a_package_path_with_spaces_reaches_the_script_as_one_argument)
{
    Release rel("exit 0\n");
    std::wstring error;
    ASSERT_TRUE(start_install(L"C:\\My Games\\Dusk marrow (USA).pkg", error, L"")) << narrow(error);
    take_result();
    // The interpreter's path, -u and the script come first, so t[3] is the argument under test:
    // one token in spite of its spaces. -u keeps Python from buffering its output, which lets
    // lines arrive while the run goes on.
    std::vector<std::string> t = rel.tokens();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0], narrow(rel.dir / L"python\\python.exe"));
    EXPECT_EQ(t[1], "-u");
    EXPECT_EQ(t[2], narrow(rel.dir / L"tools\\install.py"));
    EXPECT_EQ(t[3], "--pkg=C:\\My Games\\Dusk marrow (USA).pkg");
    EXPECT_FALSE(g_installing_dlc);

    ASSERT_TRUE(start_install(L"", error, L"D:\\dl c\\pack.zip"));
    take_result();
    t = rel.tokens();
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[3], "--dlc=D:\\dl c\\pack.zip");
    EXPECT_TRUE(g_installing_dlc);

    ASSERT_TRUE(start_install(L"", error, L""));
    take_result();
    EXPECT_EQ(rel.tokens().size(), 3u);
}

TEST_F(runner, the_virtual_environment_stands_in_when_the_bundled_python_is_missing)
{
    Release rel("exit 0\n", L".venv\\Scripts\\python.exe");
    make_dirs(rel.dir / L"python\\python.exe");  // a directory by that name counts as missing
    std::wstring error;
    ASSERT_TRUE(start_install(L"", error, L""));
    take_result();
    EXPECT_EQ(rel.tokens(L".venv\\Scripts").at(0), narrow(rel.dir / L".venv\\Scripts\\python.exe"));

    remove_tree(rel.dir / L".venv");
    g_installing_dlc = true;
    EXPECT_FALSE(start_install(L"", error, L"x.zip"));
    EXPECT_EQ(error, L"The bundled Python is missing (python\\python.exe). Download the release again.");
    EXPECT_TRUE(g_installing_dlc) << "untouched when there is no interpreter";
    EXPECT_FALSE(installer_running());
}

TEST_F(runner, output_split_at_odd_places_arrives_as_whole_lines)
{
    // The output is cut inside a number, a character and a line. "1048" and "576" join to 1048576;
    // C3 and A9 join to é; 61 0D 0D 0A leaves "a\r"; FF and FE become a replacement character
    // each, and the zero byte stays. The 3000000 y are cut to kMaxLineBytes. "never ended" has no
    // line feed and reaches no log, which leaves exactly five log lines.
    Release rel("say @step 1 3 unpack Unpacking the package\n"
                "part @progress 1048\n"
                "sleep 100\n"
                "crlf 576 8388608\n"
                "part caf\n"
                "hex c3\n"
                "sleep 100\n"
                "hex a9 20 e2 9c 93 0d 0a\n"
                "hex 61 0d 0d 0a\n"
                "hex ff fe 00 41 0a\n"
                "long 3000000 y\n"
                "crlf \n"
                "say last line\n"
                "say @error Out of space\n"
                "part never ended\n"
                "exit 4\n");
    std::wstring error;
    ASSERT_TRUE(start_install(L"", error, L""));
    EXPECT_EQ(wait_for_install_end(), 4u);
    {
        // The reader thread writes this record, so it is read under its lock. The scope closes
        // before poll_install, as a std::mutex can't be locked twice by one thread.
        std::lock_guard<std::mutex> lock(g_inst.mutex);
        EXPECT_FALSE(g_inst.running);
        EXPECT_EQ(g_inst.step, 1);
        EXPECT_EQ(g_inst.steps, 3);
        EXPECT_EQ(g_inst.step_name, L"Unpacking the package");
        EXPECT_EQ(g_inst.done, 1048576);
        EXPECT_EQ(g_inst.total, 8388608);
        EXPECT_EQ(g_inst.error, L"Out of space");
        std::vector<std::wstring> want = {L"caf\u00e9 \u2713", L"a\r", std::wstring(L"\uFFFD\uFFFD\0A", 4),
                                          std::wstring(kMaxLineBytes, L'y'), L"last line"};
        // Wrapped in EXPECT_TRUE, a mismatch doesn't print the lines, one of which is
        // kMaxLineBytes long.
        EXPECT_TRUE(std::vector<std::wstring>(g_inst.log.begin(), g_inst.log.end()) == want);
    }
    poll_install();
    EXPECT_EQ(g_msg_title, L"Installation stopped");
    EXPECT_EQ(g_msg_text, failure_text(4, L"Out of space"));
}

// The process's commit charge (Wine reports neither private bytes nor a true peak).
static SIZE_T commit()
{
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof pmc;
    // If the call fails, the zeroed struct gives 0, which the flood test catches by expecting more
    // than 0 at its start.
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    return pmc.PagefileUsage;
}

TEST_F(runner, floods_of_output_junk_and_endless_lines_cost_bounded_memory_and_end_right)
{
    std::string scenario = "junk 1000000\nsay\nlong 48000000 z\n";
    scenario += "flood 40000 " + std::string(499, 'f') + "\n";  // 20 MB of log
    scenario += "say last words\nexit 3\n";
    Release rel(scenario);
    // Measured before the start so that only growth counts. most begins at the same value and can
    // only rise, so the unsigned subtraction below can't wrap.
    SIZE_T before = commit(), most = before;
    ASSERT_TRUE(start_plain_run());
    for (int i = 0; i < 3000 && installer_running(); i++) {
        {
            // The lock covers just the look at the flag; held through the sleep, it would stall
            // the reader and the flood with it.
            std::lock_guard<std::mutex> lock(g_inst.mutex);
            if (g_inst.finished) break;
        }
        most = std::max(most, commit());
        Sleep(20);
    }
    EXPECT_EQ(wait_for_install_end(), 3u);
    {
        std::lock_guard<std::mutex> lock(g_inst.mutex);
        ASSERT_EQ(g_inst.log.size(), 5u);
        EXPECT_EQ(g_inst.log.back(), L"last words");
        for (const std::wstring& l : g_inst.log) EXPECT_LE(l.size(), kMaxLineBytes);
    }
    // the 48 MB line alone would take 48 MB pending and 96 MB widened without the bound
    EXPECT_GT(before, (SIZE_T)0) << "the memory figure is read";
    EXPECT_LT(most - before, (SIZE_T)16 * 1024 * 1024);
    poll_install();
    EXPECT_EQ(g_msg_text, failure_text(3, L""));
}

TEST_F(runner, the_end_of_a_run_waits_for_a_child_that_still_holds_the_output)
{
    // The installer ends at once, but its child keeps the inherited output open for 1500 ms more
    // and writes "child done" last. The end may be recorded only when the output has closed, or
    // that line would come after it.
    Release rel("child 1500\nsay installer done\nexit 0\n");
    ASSERT_TRUE(start_plain_run());
    EXPECT_EQ(wait_for_install_end(), 0u);
    {
        std::lock_guard<std::mutex> lock(g_inst.mutex);
        ASSERT_FALSE(g_inst.log.empty());
        EXPECT_EQ(g_inst.log.back(), L"child done") << "the child's last line came before the end was recorded";
    }
    poll_install();
}

// The reverse of the test before: the output closes 1500 ms before the process ends. An exit code
// taken as soon as the pipe closes would be 259, so the runner has to wait for the process as
// well.
TEST_F(runner, an_installer_that_closes_its_output_and_runs_on_ends_with_its_own_exit_code)
{
    // a GUI-subsystem program: under Wine a console child's pipe stays open until it exits
    Release rel("say closing my output\nclose\nsleep 1500\nsay never seen\nexit 7\n", L"python\\python.exe",
                L"tools\\gui\\python.exe");
    ASSERT_TRUE(start_plain_run());
    EXPECT_EQ(wait_for_install_end(), 7u) << "the end is the process's, not the pipe's (259 is still running)";
    {
        std::lock_guard<std::mutex> lock(g_inst.mutex);
        ASSERT_EQ(g_inst.log.size(), 1u);
        EXPECT_EQ(g_inst.log.back(), L"closing my output");
    }
    poll_install();
    EXPECT_EQ(g_msg_text, failure_text(7, L""));
}

// Waits (bounded) until the reader has read something, so that it sits in its read.
static void wait_for_first_line()
{
    // A start empties the log, so one line in it proves that the reader is at work on this run.
    // The lock is freed before each sleep so that the reader can add that line; the wait gives up
    // after about 30 seconds.
    for (int i = 0; i < 1500; i++) {
        {
            std::lock_guard<std::mutex> lock(g_inst.mutex);
            if (!g_inst.log.empty()) return;
        }
        Sleep(20);
    }
    ADD_FAILURE() << "the installer wrote nothing";
}

TEST_F(runner, shutting_down_waits_for_the_reader_to_record_the_end)
{
    Release rel("say working\nsleep 120000\nexit 0\n");
    ASSERT_TRUE(start_plain_run());
    wait_for_first_line();
    DWORD installer = rel.pid_in(L"python\\standin.pid");
    shut_down();
    {
        // No wait comes before this check: shut_down has to return with the end already recorded.
        std::lock_guard<std::mutex> lock(g_inst.mutex);
        EXPECT_TRUE(g_inst.finished) << "the reader was still at work when shut_down returned";
        EXPECT_FALSE(g_inst.running);
    }
    EXPECT_EQ(g_job, nullptr);
    EXPECT_TRUE(process_ended(installer));
    wait_for_install_end();
    poll_install();
}

TEST_F(runner, shutting_down_gives_up_on_a_reader_that_cannot_finish)
{
    Release rel("say working\nsleep 120000\nexit 0\n");
    ASSERT_TRUE(start_plain_run());
    wait_for_first_line();
    std::atomic<bool> returned{false};
    // Declared outside the locked scope, because the join has to come after the lock is freed.
    std::thread exit_path;
    {
        // the reader blocks on the record's lock once the installer has gone
        std::lock_guard<std::mutex> lock(g_inst.mutex);
        exit_path = std::thread([&returned] {
            shut_down();
            returned = true;
        });
        for (int i = 0; i < 750 && !returned; i++) Sleep(20);
        // A fatal check here would leave the function with the thread still joinable, and
        // destroying such a std::thread ends the program.
        EXPECT_TRUE(returned) << "shut_down waited on for a reader that cannot finish";
        // The reader needs the lock held here to record the end, so finished has to be false
        // still.
        EXPECT_FALSE(g_inst.finished);
    }
    exit_path.join();
    wait_for_install_end();
    poll_install();
}

TEST_F(runner, stopping_ends_the_installer_and_its_child_with_exit_code_one)
{
    Release rel("child 120000\nsleep 120000\nexit 0\n");
    ASSERT_TRUE(start_plain_run());
    // Waits until the child has written its id; stopped earlier, the run might have no child yet
    // and the test would prove nothing about it. Both sleep for 120 seconds, so an early end is
    // the stop's doing.
    ASSERT_TRUE(wait_for_file(rel.dir / L"python\\child.pid"));
    DWORD installer = rel.pid_in(L"python\\standin.pid"), child = rel.pid_in(L"python\\child.pid");
    stop_installer();
    EXPECT_EQ(wait_for_install_end(), 1u);
    EXPECT_TRUE(process_ended(installer));
    EXPECT_TRUE(process_ended(child));
    poll_install();
    EXPECT_EQ(g_msg_text, failure_text(1, L""));
}

TEST_F(runner, closing_the_job_as_the_launcher_does_at_exit_ends_installer_and_child)
{
    Release rel("child 120000\nsleep 120000\nexit 0\n");
    ASSERT_TRUE(start_plain_run());
    ASSERT_TRUE(wait_for_file(rel.dir / L"python\\child.pid"));
    DWORD installer = rel.pid_in(L"python\\standin.pid"), child = rel.pid_in(L"python\\child.pid");
    // Closing the last handle to a job set to kill on close ends every process in it, with no
    // stop_installer call. The null then keeps later code from using the closed handle.
    CloseHandle(g_job);
    g_job = nullptr;
    EXPECT_TRUE(process_ended(installer));
    EXPECT_TRUE(process_ended(child));
    wait_for_install_end();
    poll_install();
}

TEST_F(flow, every_exit_code_shows_its_text_with_and_without_the_installers_error)
{
    const uint32_t codes[] = {1, 2, 3, 4, 5, 4294967295u};
    for (uint32_t code : codes) {
        for (const char* err : {"", "Timed out"}) {
            SCOPED_TRACE(std::to_string(code) + " " + err);
            std::string scenario = *err ? std::string("say @error ") + err + "\n" : std::string();
            Release rel(scenario + "exit " + std::to_string(code) + "\n");
            write_file(rel.dir / L"game.pkg", "PKG");
            write_package_path(rel.dir / L"game.pkg");
            do_install();
            EXPECT_EQ(g_mode, Mode::Installing);
            EXPECT_EQ(wait_for_install_end(), code);
            g_mode = Mode::Confirm;  // a stop question still open is dropped
            poll_install();
            EXPECT_EQ(g_mode, Mode::Message);
            EXPECT_EQ(g_msg_title, L"Installation stopped");
            EXPECT_EQ(g_msg_text, failure_text(code, widen(err)));
        }
    }
    // The loop compares with failure_text itself, so one text is also checked word for word.
    EXPECT_EQ(failure_text(3, L""), L"This package isn't the USA PSN release of Duskmarrow (NPUB97531).\n"
                                    L"The details are in Logs (install.log).");
}

TEST_F(flow, install_and_verify_need_a_package_or_an_installed_game)
{
    Release rel("exit 0\n");
    do_install();
    EXPECT_EQ(g_msg_title, L"Choose the game first");
    EXPECT_EQ(g_msg_text, L"Pick your PSN package of Duskmarrow (USA, NPUB97531) under Game package.");
    write_package_path(rel.dir / L"gone.pkg");  // chosen once, deleted since
    g_mode = Mode::Menu;
    do_install();
    EXPECT_EQ(g_msg_title, L"Choose the game first");
    EXPECT_FALSE(installer_running());
    add_dlc();
    EXPECT_EQ(g_msg_title, L"Install the game first");
}

TEST_F(flow, an_installed_game_is_built_again_without_its_deleted_package_after_yes)
{
    Release rel("exit 0\n");
    install_game(rel.dir.path());
    write_package_path(rel.dir / L"gone.pkg");
    // An installed game makes install_action ask first; a first install, tested further down, goes
    // straight to Installing.
    install_action();
    ASSERT_EQ(g_mode, Mode::Confirm);
    EXPECT_EQ(g_msg_title, L"Install again?");
    on_key(Key::Select);
    EXPECT_EQ(g_mode, Mode::Installing);
    wait_for_install_end();
    poll_install();
    EXPECT_EQ(g_msg_title, L"Ready to play");
    EXPECT_EQ(rel.tokens().size(), 3u) << "no --pkg for a package that is gone";
}

TEST_F(flow, a_run_asked_for_while_one_goes_brings_back_its_progress_instead_of_a_second)
{
    Release rel("say first line\nsleep 120000\n");
    write_file(rel.dir / L"game.pkg", "PKG");
    write_package_path(rel.dir / L"game.pkg");
    do_install();
    ASSERT_EQ(g_mode, Mode::Installing);
    on_key(Key::Back);  // "Stop installing?"
    EXPECT_EQ(g_msg_title, L"Stop installing?");
    on_key(Key::Back);  // No: the run goes on unseen
    EXPECT_EQ(g_mode, Mode::Menu);
    // The loop below counts one log line, so that line has to be in before it starts.
    wait_for_first_line();
    // the game counts as installed meanwhile, so every entry point is reachable
    install_game(rel.dir.path());
    for (void (*ask)() : {do_install, install_action, add_dlc}) {
        // Back to the menu each time, so that Installing can only come from the call under test.
        g_mode = Mode::Menu;
        ask();
        EXPECT_EQ(g_mode, Mode::Installing);
        // Taken after ask() and freed at the end of each round, so the entry points run without
        // this thread holding the lock.
        std::lock_guard<std::mutex> lock(g_inst.mutex);
        EXPECT_TRUE(g_inst.running);
        // A second start would have gone through reset_record and emptied the log.
        ASSERT_EQ(g_inst.log.size(), 1u) << "the record of the first run is untouched";
    }
    std::wstring error;
    EXPECT_FALSE(start_install(L"", error, L""));
    // Back opens the stop question again and Select says yes; the run ends with code 1, as it does
    // with stop_installer.
    on_key(Key::Back);
    on_key(Key::Select);  // Yes: stop it
    EXPECT_EQ(wait_for_install_end(), 1u);
    poll_install();
    EXPECT_EQ(g_msg_title, L"Installation stopped");
}

TEST_F(flow, install_verify_and_add_dlc_are_refused_while_an_update_runs)
{
    // clang-format off
    Release rel("exit 0\n");
    write_file(rel.dir / L"game.pkg", "PKG");
    write_package_path(rel.dir / L"game.pkg");
    build_menu();
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        // Only the flag is set; no update is at work, so the refusal rests on running alone.
        g_upd.running = true;
    }
    const std::pair<const Item*, const char*> entries[] = {
        {&item(L"Installation", L"Install"), "Install"},
        {&item(L"Installation", L"Verify installation"), "Verify"},
        {&item(L"DLC", L"Add DLC"), "Add DLC"}};
    for (const auto& [item, name] : entries) {
        g_mode = Mode::Updating;
        item->action();
        EXPECT_EQ(g_mode, Mode::Message) << name;
        EXPECT_EQ(g_msg_title, L"Installation") << name;
        EXPECT_EQ(g_msg_text, L"An update is being applied. Let it finish first.") << name;
    }
    std::wstring error;
    EXPECT_FALSE(start_install(L"", error, L""));
    EXPECT_EQ(error, L"An update is being applied. Let it finish first.");
    EXPECT_FALSE(installer_running());
    EXPECT_FALSE(file_exists(rel.dir / L"python\\args.txt")) << "no installer was started";
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        g_upd.running = false;
    }
    do_install();
    EXPECT_EQ(g_mode, Mode::Installing) << "with the update over, Install runs";
    wait_for_install_end();
    poll_install();
    // clang-format on
}

TEST_F(flow, the_progress_title_tells_a_dlc_run_from_an_installation)
{
    Release rel("exit 0\n");
    std::wstring error;
    ASSERT_TRUE(start_install(L"", error, L"Z:\\dlc.zip"));
    EXPECT_EQ(install_panel_title(), L"Adding the DLC");
    // A run still going would refuse the next start, so the first is ended here.
    take_result();
    ASSERT_TRUE(start_install(L"Z:\\game.pkg", error, L""));
    EXPECT_EQ(install_panel_title(), L"Installing Duskmarrow");
    take_result();
}

TEST_F(flow, a_dlc_run_that_succeeds_selects_the_game_category_and_its_first_item)
{
    Release rel("install\nexit 0\n");
    install_game(rel.dir.path());
    build_menu();
    g_cat = 0;
    // Puts the selection on the second item everywhere, so the 0 checked at the end can't be a
    // leftover.
    for (Category& c : g_cats) c.sel = 1;
    std::wstring error;
    ASSERT_TRUE(start_install(L"", error, L"Z:\\dlc.zip"));  // as add_dlc does after the picker
    wait_for_install_end();
    poll_install();
    EXPECT_EQ(g_msg_title, L"DLC added");
    EXPECT_EQ(g_msg_text, L"The DLC is unlocked. It shows in the game the next time it starts.");
    ASSERT_GE(g_cat, 0);
    EXPECT_EQ(g_cats[g_cat].label, L"Game");
    EXPECT_EQ(g_cats[g_cat].sel, 0);
}

TEST_F(flow, a_failed_rebuild_after_an_update_shows_the_failure_and_does_not_restart)
{
    Release rel("exit 5\n");
    // Set by hand to play an update whose rebuild is this run. The failure has to clear it, so
    // that the message stays instead of a restart.
    g_update_then_restart = true;
    ASSERT_TRUE(start_plain_run());
    g_mode = Mode::Installing;
    wait_for_install_end();
    poll_install();
    EXPECT_FALSE(g_update_then_restart);
    EXPECT_EQ(g_msg_title, L"Installation stopped");
    EXPECT_EQ(g_msg_text, failure_text(5, L""));
}

TEST_F(flow, a_first_install_writes_the_game_and_reads_ready_to_play)
{
    Release rel("say @step 1 1 build Building\ninstall\nexit 0\n");
    write_file(rel.dir / L"game.pkg", "PKG");
    write_package_path(rel.dir / L"game.pkg");
    EXPECT_FALSE(game_installed());
    install_action();
    EXPECT_EQ(g_mode, Mode::Installing);
    wait_for_install_end();
    poll_install();
    EXPECT_EQ(g_msg_title, L"Ready to play");
    EXPECT_EQ(g_msg_text, L"The game is installed. Choose Play to start it.");
    EXPECT_TRUE(game_installed());
}
