// The HTTPS client and the release check against the loopback release service.
// ctest: desktop (binds port 443)
// ctest: release server
#include "update/update.h"
#include "update/download.h"
#include "update/http.h"
#include "update/sha256.h"
#include "menu/navigation.h"
#include "shell/shell.h"
#include "support.h"
#include <gtest/gtest.h>
#include <random>
#include <thread>

// the retries of this program wait 10 ms, not 1 s, and a check gives up after 4 s, not 30
// (tests/e2e/test_update_network.py waits out the real one): set before the bounds are read
[[maybe_unused]] static const int g_short_retries = _putenv("DUSK_NET_RETRY_FIRST_MS=10");
[[maybe_unused]] static const int g_short_check = _putenv("DUSK_NET_CHECK_MS=4000");

static std::wstring state_dir() { return build_dir() + L"\\release-server"; }

// The service's next answers. Each write carries a new epoch, so the service counts its
// answers (cut_times, stall_times) afresh even when the rest is as before.
static void set_control(const std::string& json)
{
    static int epoch = 0;
    std::string e = "\"epoch\": " + std::to_string(++epoch);
    write_file(state_dir() + L"\\control.json", "{" + e + (json.size() > 2 ? ", " : "") + json.substr(1));
}

// a run cut short may have left any answer there
[[maybe_unused]] static const bool g_plain_answers = (set_control("{}"), true);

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

// --- answers that say when to ask again ---

static int64_t seconds_now()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return (int64_t)((((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime) / 10000000ull) - 11644473600ll;
}

TEST(http_get, a_rate_limit_says_when_to_try_again_and_a_proxy_login_says_so)
{
    const std::wstring limited = L"GitHub limits how often the launcher may ask for updates. Try again after ";
    int64_t now = seconds_now(), reset = now + 1800;
    struct Case {
        std::string control;
        std::vector<std::wstring> texts;  // any of them (a Retry-After counts from the moment it arrives)
    };
    const Case cases[] = {
        {R"({"status": 403, "headers": {"X-RateLimit-Remaining": "0", "X-RateLimit-Reset": ")" +
             std::to_string(reset) + "\"}}",
         {limited + local_minute_text(reset) + L"."}},
        {R"({"status": 429, "headers": {"Retry-After": "120"}})",
         {limited + local_minute_text(now + 120) + L".", limited + local_minute_text(now + 180) + L"."}},
        {R"({"status": 403, "headers": {"X-RateLimit-Remaining": "59"}})", {L"The update server answered 403."}},
        {R"({"status": 407})",
         {L"The network's proxy server asks for a login, which the launcher cannot give. Check the proxy settings of "
          L"Windows, then try again."}},
    };
    for (const Case& c : cases) {
        set_control(c.control);
        std::wstring error;
        http_get(L"localhost", kUpdatePath, error, L"", false);
        bool known = false;
        for (const std::wstring& t : c.texts) known = known || error == t;
        EXPECT_TRUE(known) << c.control << " gave " << narrow(error);
    }
    set_control("{}");
}

TEST(http_get, a_release_service_that_never_answers_ends_the_check_at_its_bound)
{
    set_control(R"({"silent": true})");
    for (int run = 0; run < 3; run++) {
        std::atomic<bool> ended{false};
        std::wstring error;
        std::thread t([&] {
            http_get(L"localhost", kUpdatePath, error, L"", false);
            ended = true;
        });
        // the bound is 4 s here, then at most 2 s for WinHTTP's last word on the closed request
        for (int i = 0; i < 400 && !ended; i++) Sleep(50);
        EXPECT_TRUE(ended) << "run " << run << ": the check had not ended after 20 s";
        t.join();
        EXPECT_EQ(error, L"Could not reach GitHub. Check your internet connection.") << "run " << run;
    }
    set_control("{}");
}

TEST(local_minute_text, rounds_up_to_the_minute_in_local_time)
{
    int64_t minute = seconds_now() / 60 * 60 + 3600;
    EXPECT_EQ(local_minute_text(minute), local_minute_text(minute - 59)) << "17:04:01 is over at 17:05";
    EXPECT_NE(local_minute_text(minute), local_minute_text(minute + 1));
    EXPECT_FALSE(local_minute_text(minute).empty());
}

// --- the update's download: its digest as it goes, and Stop ---

// A game folder for the download, and the package's URL on the stand-in.
class package_download : public ::testing::Test {
  protected:
    TempDir root;
    std::string bytes;
    std::wstring url;

    void SetUp() override
    {
        reset_launcher_state();
        use_root(root.path());
        bytes = put_file(L"hashed.zip", 3000000);
    }
    void TearDown() override { set_control("{}"); }
    uint64_t current_worker()
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        return g_upd.worker;
    }
    // as the Yes to "Stop the update?" does: the record moves on to a new number
    void stop()
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        g_upd.worker++;
        g_upd.status = L"the record has moved on";
    }
    DownloadEnd download(const wchar_t* route, std::string& sha256, std::wstring& error)
    {
        url = std::wstring(L"https://localhost/") + route + L"/hashed.zip";
        prepare_download_folder(url);
        return download_package(L"localhost", std::wstring(L"/") + route + L"/hashed.zip", url, L"Downloading",
                                current_worker(), sha256, error);
    }
    // the part's length on disk, also while the download holds it open
    uint64_t part_size()
    {
        WIN32_FILE_ATTRIBUTE_DATA d{};
        if (!GetFileAttributesExW(download_part().c_str(), GetFileExInfoStandard, &d)) return 0;
        return ((uint64_t)d.nFileSizeHigh << 32) | d.nFileSizeLow;
    }
};

TEST_F(package_download, the_digest_is_the_whole_package_also_across_drops)
{
    new_requests();
    for (const char* control : {"{}", R"({"cut_after": 700000, "cut_times": 3})"}) {
        set_control(control);
        forget_download();  // each download from the first byte
        std::string sha256;
        std::wstring error;
        ASSERT_EQ(download(L"dl", sha256, error), DownloadEnd::done) << control << ": " << narrow(error);
        EXPECT_TRUE(read_file(download_part()) == bytes) << control;
        EXPECT_EQ(hex_of(sha256), hex_of(file_sha256_bytes(download_part()))) << control;
    }
    std::vector<std::string> log = new_requests();
    ASSERT_EQ(log.size(), 5u) << "one whole answer, then three cut ones and the rest";
    EXPECT_NE(log[4].find("\"range\": \"bytes=2100000-\""), std::string::npos) << log[4];
}

TEST_F(package_download, stop_during_a_stalled_body_ends_it_at_once_and_a_kept_part_is_hashed_first)
{
    // the body stalls after 1 MB for a minute: far past anything the test waits for
    set_control(R"({"stall_after": 1000000, "stall_seconds": 60, "stall_times": 1})");
    std::atomic<bool> ended{false};
    DownloadEnd end = DownloadEnd::done;
    std::string sha256;
    std::wstring error;
    std::thread t([&] {
        end = download(L"dl", sha256, error);
        ended = true;
    });
    // the stall: bytes came, then none for a second (a read pending then may hold some)
    uint64_t held = 0;
    for (int i = 0; i < 60; i++) {
        Sleep(1000);
        uint64_t now = part_size();
        if (now > 0 && now == held) break;
        held = now;
    }
    EXPECT_GT(held, 0u);
    EXPECT_LE(held, 1000000u);
    stop();
    // the stopped download closes its own request and waits at most 2 s for WinHTTP's
    // last word on it; the silence bound (30 s) plays no part
    for (int i = 0; i < 200 && !ended; i++) Sleep(50);
    EXPECT_TRUE(ended) << "the stopped download did not end within 10 s";
    t.join();
    EXPECT_EQ(end, DownloadEnd::stopped);
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        EXPECT_EQ(g_upd.status, L"the record has moved on") << "the stopped thread posted nothing more";
    }

    // the next download goes on from the part: its bytes are hashed before the rest arrive
    set_control("{}");
    sha256.clear();
    ASSERT_EQ(download(L"dl", sha256, error), DownloadEnd::done) << narrow(error);
    EXPECT_TRUE(read_file(download_part()) == bytes);
    EXPECT_EQ(hex_of(sha256), hex_of(file_sha256_bytes(download_part())));
    std::vector<std::string> log = new_requests();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("\"range\": \"bytes=" + std::to_string(held) + "-\""), std::string::npos) << log.back();
}
