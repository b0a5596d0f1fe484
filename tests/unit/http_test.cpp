// The HTTPS client and the release check against the loopback release service.
// ctest: desktop (binds port 443)
// ctest: release server
#include "update/update.h"
#include "menu/navigation.h"
#include "shell/shell.h"
#include "support.h"
#include <gtest/gtest.h>
#include <random>

static std::wstring state_dir() { return build_dir() + L"\\release-server"; }

static void set_control(const std::string& json) { write_file(state_dir() + L"\\control.json", json); }

static std::string put_file(const wchar_t* name, size_t size)
{
    std::mt19937 rng((unsigned)size);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = (char)(rng() & 0xFF);
    write_file(state_dir() + L"\\files\\" + name, bytes);
    return bytes;
}

// The request lines the service has logged since the last call.
static std::vector<std::string> new_requests()
{
    static size_t seen = 0;
    std::string log = read_file(state_dir() + L"\\requests.log");
    std::vector<std::string> lines;
    size_t at = seen;
    for (size_t nl; (nl = log.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(log.substr(at, nl - at));
    seen = at;
    return lines;
}

static void set_counters(double done, double total)
{
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    g_upd.bytes_done = done;
    g_upd.bytes_total = total;
}

static std::pair<double, double> counters()
{
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    return {g_upd.bytes_done, g_upd.bytes_total};
}

TEST(http_get, a_package_streams_to_the_file_with_progress_and_the_one_header)
{
    std::string bytes = put_file(L"pkg.bin", 3000000);
    TempDir dir;
    new_requests();
    set_counters(0, 0);
    std::wstring error;
    std::string body = http_get(L"localhost", L"/dl/pkg.bin", error, dir / L"release.zip", true);
    EXPECT_EQ(error, L"");
    EXPECT_EQ(body, "");
    EXPECT_TRUE(read_file(dir / L"release.zip") == bytes);
    EXPECT_EQ(counters(), std::make_pair(3000000.0, 3000000.0));
    std::vector<std::string> log = new_requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(R"("accept": "application/vnd.github+json")"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find(R"("agent": "DuskLauncher")"), std::string::npos) << log[0];
}

TEST(http_get, redirects_are_followed_to_another_host_but_not_down_to_plain_http)
{
    std::string bytes = put_file(L"moved.bin", 70000);
    struct Case {
        const wchar_t* path;
        const char* final_host;
    };
    const Case cases[] = {
        {L"/moved/moved.bin", "localhost"},
        {L"/elsewhere/moved.bin", "127.0.0.1"},
    };
    for (const Case& c : cases) {
        new_requests();
        std::wstring error;
        std::string body = http_get(L"localhost", c.path, error, L"", false);
        EXPECT_EQ(error, L"") << narrow(c.path);
        EXPECT_TRUE(body == bytes) << narrow(c.path);
        std::vector<std::string> log = new_requests();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_NE(log[1].find(std::string("\"host\": \"") + c.final_host + "\""), std::string::npos) << log[1];
    }

    // the plain HTTP side logs anything that reaches it; nothing may. Windows hands back the
    // redirect itself, Wine fails the receive: either way the call fails with no body.
    new_requests();
    std::wstring error;
    std::string body = http_get(L"localhost", L"/tohttp/moved.bin", error, L"", false);
    EXPECT_TRUE(error == L"The update server answered 302." ||
                error == L"Could not reach GitHub. Check your internet connection.")
        << narrow(error);
    EXPECT_EQ(body, "");
    std::vector<std::string> log = new_requests();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("\"scheme\": \"https\""), std::string::npos) << log[0];
}

TEST(http_get, statuses_and_bodies_give_their_results)
{
    std::string small = put_file(L"small.bin", 1234);
    // body: the text expected, or null for the file, whole or (half) its first half
    struct Case {
        const wchar_t* path;
        const char* body;
        bool half;
        const wchar_t* error;
    };
    const Case cases[] = {
        {L"/dl/small.bin", nullptr, false, L""},
        {L"/empty", "", false, L""},
        {L"/status/404", "", false, L"The update server answered 404."},
        {L"/status/500", "", false, L"The update server answered 500."},
        {L"/dl/missing.bin", "", false, L"The update server answered 404."},
        {L"/short/small.bin", nullptr, true, L"The download was cut short."},
        {L"/nolength/small.bin", nullptr, false, L""},
        {L"/slow/small.bin", nullptr, false, L""},
        // the status that counts is the final answer's, after the redirect
        {L"/moved/missing.bin", "", false, L"The update server answered 404."},
    };
    for (const Case& c : cases) {
        std::wstring error;
        std::string body = http_get(L"localhost", c.path, error, L"", false);
        EXPECT_EQ(error, c.error) << narrow(c.path);
        std::string want = c.body ? std::string(c.body) : c.half ? small.substr(0, small.size() / 2) : small;
        EXPECT_TRUE(body == want) << narrow(c.path) << " gave " << body.size() << " bytes";
    }
}

TEST(http_get, without_a_length_there_is_no_total_and_a_short_body_is_not_noticed)
{
    std::string bytes = put_file(L"nolength.bin", 200000);
    TempDir dir;
    set_counters(0, 0);
    std::wstring error;
    http_get(L"localhost", L"/nolength/nolength.bin", error, dir / L"out.bin", true);
    EXPECT_EQ(error, L"");
    EXPECT_TRUE(read_file(dir / L"out.bin") == bytes);
    EXPECT_EQ(counters(), std::make_pair(200000.0, 0.0));
}

TEST(http_get, a_body_cut_short_is_reported_and_the_part_stays_on_disk)
{
    put_file(L"short.bin", 1000000);
    TempDir dir;
    std::wstring error;
    http_get(L"localhost", L"/short/short.bin", error, dir / L"out.bin", true);
    EXPECT_EQ(error, L"The download was cut short.");
    EXPECT_EQ(read_file(dir / L"out.bin").size(), 500000u);
    EXPECT_EQ(counters(), std::make_pair(500000.0, 1000000.0));
}

TEST(http_get, a_file_that_cannot_be_created_stops_before_the_body)
{
    put_file(L"small.bin", 1234);
    TempDir dir;
    std::wstring error;
    http_get(L"localhost", L"/dl/small.bin", error, dir / L"no-such-folder\\out.bin", true);
    EXPECT_EQ(error, L"Could not write the download.");
}

TEST(http_get, an_earlier_error_survives_a_failed_connection_and_a_short_body_but_not_a_status)
{
    put_file(L"short.bin", 1000000);
    struct Case {
        const wchar_t* host;
        const wchar_t* path;
        const wchar_t* fresh;
        const wchar_t* kept;
    };
    const Case cases[] = {
        // nothing listens on this loopback address
        {L"127.0.0.2", L"/dl/small.bin", L"Could not reach GitHub. Check your internet connection.", L"earlier"},
        {L"localhost", L"/short/short.bin", L"The download was cut short.", L"earlier"},
        {L"localhost", L"/status/404", L"The update server answered 404.", L"The update server answered 404."},
    };
    for (const Case& c : cases) {
        std::wstring error;
        http_get(c.host, c.path, error, L"", false);
        EXPECT_EQ(error, c.fresh) << narrow(c.path);
        error = L"earlier";
        http_get(c.host, c.path, error, L"", false);
        EXPECT_EQ(error, c.kept) << narrow(c.path);
    }
}

TEST(http_get, without_progress_the_counters_are_not_touched)
{
    put_file(L"small.bin", 1234);
    set_counters(-1, -2);
    std::wstring error;
    http_get(L"localhost", L"/dl/small.bin", error, L"", false);
    EXPECT_EQ(error, L"");
    EXPECT_EQ(counters(), std::make_pair(-1.0, -2.0));
}

// --- the check, against the service's answer ---

static void wait_for_result()
{
    for (int i = 0; i < 3000; i++) {
        {
            std::lock_guard<std::mutex> lock(g_upd.mutex);
            if (g_upd.finished) return;
        }
        Sleep(20);
    }
    FAIL() << "the check posted no result";
}

TEST(check_for_updates, each_answer_of_the_service_gives_its_message_or_the_offer)
{
    put_file(L"DuskCellforge-v0.0.8-windows-x64.zip", 5000);
    struct Case {
        const char* control;
        Mode mode;
        const wchar_t* title;
        const wchar_t* text;
    };
    // clang-format off
    const Case cases[] = {
        {"{}", Mode::Confirm, L"Update to v0.0.8?", nullptr},
        {R"({"tag": "v0.0.7"})", Mode::Message, L"No update", L"You have the latest version (v0.0.7)."},
        {R"({"windows": false})", Mode::Message, L"Update", L"Version v0.0.8 is out, but it has no Windows package yet."},
        {R"({"tag": "v0.0.6", "windows": false})", Mode::Message, L"No update", L"You have the latest version (v0.0.7)."},
        {R"({"status": 404})", Mode::Message, L"Update", L"The update server answered 404."},
        {R"({"raw": "{\"name\": \"no tag here\", \"assets\": []}"})", Mode::Message, L"Update",
         L"GitHub did not say which version is the latest."},
    };
    // clang-format on
    for (const Case& c : cases) {
        TempDir root;
        use_root(root.path());
        write_file(root / L"version.txt", "0.0.7\r\n");
        set_control(c.control);
        g_mode = Mode::Menu;
        check_for_updates();
        EXPECT_EQ(g_mode, Mode::Updating);
        wait_for_result();
        poll_update();
        EXPECT_EQ(g_mode, c.mode) << c.control;
        EXPECT_EQ(g_msg_title, c.title) << c.control;
        if (c.text) { EXPECT_EQ(g_msg_text, c.text) << c.control; }
    }
    set_control("{}");
}

TEST(check_for_updates, the_package_url_and_its_digest_come_from_the_same_asset)
{
    put_file(L"DuskCellforge-v0.0.8-windows-x64.zip", 5000);
    struct Case {
        const char* control;
        const wchar_t* url;
        bool digest;
    };
    const Case cases[] = {
        {"{}", L"https://localhost/dl/DuskCellforge-v0.0.8-windows-x64.zip", true},
        {R"({"route": "slow", "digest": "none"})", L"https://localhost/slow/DuskCellforge-v0.0.8-windows-x64.zip",
         false},
    };
    for (const Case& c : cases) {
        TempDir root;
        use_root(root.path());
        set_control(c.control);
        check_for_updates();
        wait_for_result();
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        EXPECT_EQ(g_upd.latest, L"v0.0.8");
        EXPECT_EQ(g_upd.url, c.url);
        EXPECT_EQ(g_upd.digest.size(), c.digest ? 71u : 0u) << narrow(g_upd.digest);
        EXPECT_EQ(g_upd.digest.rfind(L"sha256:", 0) == 0, c.digest);
        EXPECT_NE(g_upd.notes.find(L"What's new in v0.0.8"), std::wstring::npos);
    }
    poll_update();
    set_control("{}");
}

TEST(check_for_updates, choosing_it_twice_in_quick_succession_asks_the_service_once)
{
    TempDir root;
    use_root(root.path());
    // the answer waits, so the first check is surely still running at the second choice
    set_control(R"({"delay": 2})");
    new_requests();
    check_for_updates();
    check_for_updates();
    wait_for_result();
    poll_update();
    std::vector<std::string> log = new_requests();
    EXPECT_EQ(log.size(), 1u);
    set_control("{}");
}
