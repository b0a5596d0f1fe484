// Reading the release service's answer, the installed version, comparing versions, and
// what the main loop makes of a posted check or update result.
#include "update/update.h"
#include "install/install.h"
#include "menu/navigation.h"
#include "shell/shell.h"
#include "support.h"
#include <gtest/gtest.h>
#include <atomic>
#include <thread>

// Pins down the path from a release answer and the installed version.txt to what the user is told.
// Tests without the main loop feed literal text or temporary files to the parsing and version
// helpers and compare exact results. Tests of the main loop write g_upd under its mutex as a
// worker would, then call poll_update and look at g_mode, the message globals and g_confirm_yes.
// Tests that read the installed version need use_root first, because version_text and
// check_value_text take no path.
TEST(json_str, reads_the_first_string_member_of_that_name_at_or_after_start)
{
    struct Case {
        const char* text;
        const char* key;
        size_t start;
        const char* value;
        // Index of the value's opening quote, not of its first character: in {"tag_name":"v... the
        // quote stands at 12 and the v at 13.
        size_t at;
    };
    // Larger than an index into these texts, so finding it unchanged in at proves that json_str
    // leaves the position alone when there is no match.
    const size_t none = 999;
    const Case cases[] = {
        {R"({"tag_name": "v0.0.8"})", "tag_name", 0, "v0.0.8", 13},
        {R"({"tag_name":"v0.0.8 \"rc\""})", "tag_name", 0, "v0.0.8 \"rc\"", 12},
        {R"({"k":"a\nb\tc\rd\\e\/f\u00e9"})", "k", 0, "a\nb\tc\rd\\e/fu00e9", 5},
        {R"({"a":{"b":{"name":"deep"}}})", "name", 0, "deep", 18},
        {R"({"size": 12, "name": "x"})", "size", 0, "name", 13},
        {R"({"k":"one","k":"two"})", "k", 1, "one", 5},
        {R"({"k":"one","k":"two"})", "k", 2, "two", 15},
        {R"({"k":"one"})", "k", 11, "", none},
        {R"({"k":"one"})", "k", 12, "", none},
        {R"({"k":"one"})", "other", 0, "", none},
        {R"({"digest": null})", "digest", 0, "", none},
        {R"({"k":"unterminated)", "k", 0, "unterminated", 5},
        {"{\"k\":\"ends in \\", "k", 0, "ends in \\", 5},
        {R"({"k":"")", "k", 0, "", 5},
    };
    for (const Case& c : cases) {
        size_t at = none;
        EXPECT_EQ(json_str(c.text, c.key, c.start, &at), c.value) << c.text << " from " << c.start;
        EXPECT_EQ(at, c.at) << c.text << " from " << c.start;
    }
}

// The number is major * 10000 + minor * 100 + patch, so v1.2.3 gives 10203. A larger part spills
// into the next: v0.3.105 gives 300 + 105 = 405, and v0.0.100 equals v0.1.0, so the order of
// versions holds for minor and patch up to 99. Reading stops at the first part that is no number,
// which makes v1..3 10000. One leading v or V is allowed, and text without a number gives 0.
TEST(versions, a_tag_reads_as_major_minor_patch_in_one_number)
{
    struct Case {
        const wchar_t* text;
        int32_t number;
    };
    // clang-format off
    const Case cases[] = {
        {L"v0.0.7", 7},      {L"0.0.7", 7},       {L"v0.0.10", 10},     {L"v0.1.0", 100},
        {L"v1.2.3", 10203},  {L"V2", 20000},      {L"", 0},             {L"vv0.0.7", 0},
        {L"v0.0.100", 100},  {L"v0.3.105", 405},  {L"v 1. 2", 10200},   {L"v-1.0.0", -10000},
        {L"v1..3", 10000},   {L"v1.2.3-rc1", 10203}, {L"v1.2.3.4", 10203}, {L"release", 0},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_EQ(version_number(c.text), c.number) << narrow(c.text);
}

// Only trailing blanks and line ends go; a tab inside the text stays. The v is put in front
// without looking for one, hence vv0.0.7, but not in front of an empty result, so a blank file
// reads the same as a missing one.
TEST(versions, the_installed_version_is_version_txt_with_a_v_and_its_line_end_dropped)
{
    TempDir root;
    use_root(root.path());
    // Must come before the first write_file, as it covers a root that has no version.txt at all.
    EXPECT_EQ(version_text(), L"");
    EXPECT_EQ(check_value_text(), L"Installed: . Your saves, settings and DLC are kept.");
    struct Case {
        const char* file;
        const wchar_t* text;
    };
    const Case cases[] = {
        {"0.0.7", L"v0.0.7"}, {"0.0.7 \r\n", L"v0.0.7"}, {"0.0.7\n\n", L"v0.0.7"},
        {" \r\n", L""},       {"v0.0.7", L"vv0.0.7"},    {"0.0.7\tx", L"v0.0.7\tx"},
    };
    for (const Case& c : cases) {
        // Rewrites the same file under the same root, so a version_text that remembered its first
        // answer would fail from the second case on.
        write_file(root / L"version.txt", c.file);
        EXPECT_EQ(version_text(), c.text) << c.file;
    }
    write_file(root / L"version.txt", "0.0.9\r\n");
    EXPECT_EQ(check_value_text(), L"Installed: v0.0.9. Your saves, settings and DLC are kept.");
}

// Covers the UTF-8 mark and the UTF-16 little-endian one. In the second form the text after the
// mark has to be read two bytes to a character, or the zero bytes would end up in the version. A
// file holding nothing but a mark counts as empty and gets no v.
TEST(versions, version_txt_with_a_byte_order_mark_reads_as_without_it)
{
    TempDir root;
    use_root(root.path());
    struct Case {
        // A std::string with an explicit length, because the UTF-16 cases contain zero bytes at
        // which a plain C string would end.
        std::string file;
        const wchar_t* text;
        int32_t number;
    };
    // clang-format off
    const Case cases[] = {
        {"\xEF\xBB\xBF" "0.0.8\r\n", L"v0.0.8", 8},
        {std::string("\xFF\xFE" "0\0.\0" "0\0.\0" "9\0\r\0\n\0", 16), L"v0.0.9", 9},
        {"\xEF\xBB\xBF", L"", 0},
        {"\xFF\xFE", L"", 0},
        {std::string("\xFF\xFE" "1\0.\0" "2\0" "3", 9), L"v1.2", 10200},  // a stray last byte is dropped
    };
    // clang-format on
    for (const Case& c : cases) {
        write_file(root / L"version.txt", c.file);
        EXPECT_EQ(version_text(), c.text) << c.number;
        EXPECT_EQ(version_number(version_text()), c.number);
    }
    // The mark is dropped by read_text itself, so other files read through it, such as state.txt,
    // gain from it as well as version_text.
    write_file(root / L"state.txt", "\xEF\xBB\xBF{\"done\": [\"build\"]}");
    EXPECT_EQ(read_text(root / L"state.txt"), L"{\"done\": [\"build\"]}");
}

TEST(versions, read_text_gives_each_of_the_first_4096_bytes_as_one_code_unit)
{
    TempDir dir;
    std::string big(5000, 'a');
    // A byte above 0x7F has to be widened as unsigned. Through a signed char, 0xE9 would turn into
    // the code unit 0xFFE9 instead of 0x00E9.
    big[0] = '\xE9';
    write_file(dir / L"big.txt", big);
    std::wstring text = read_text(dir / L"big.txt");
    ASSERT_EQ(text.size(), 4096u);
    EXPECT_EQ(text[0], L'\xE9');
    EXPECT_EQ(read_text(dir / L"missing.txt"), L"");
}

// Windows refuses to rename a file while another handle to it is open without delete sharing, so
// this holds only as long as read_text opens the file with that sharing.
TEST(versions, reading_version_txt_never_stops_an_update_moving_it)
{
    // the menu reads version.txt every frame while an update moves the old one aside and
    // the new one in, each by a rename
    TempDir dir;
    write_file(dir / L"version.txt", "0.0.7\n");
    CreateDirectoryW((dir / L"previous").c_str(), nullptr);
    // Atomic because the reader thread polls it while this thread sets it; a plain bool would be a
    // data race.
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) read_text(dir / L"version.txt");
    });
    int refused = 0;
    DWORD code = 0;
    // Many rounds, because a clash needs a rename to fall within the short time the reader has the
    // file open. A single round would nearly always pass, whatever way read_text opens it.
    for (int i = 0; i < 400; i++) {
        write_file(dir / L"version.txt.new", i % 2 ? "0.0.7\n" : "0.0.8\n");
        // Numbered because the moves are made without the replace flag: a second move onto the
        // same name in previous would fail for that reason and be counted as a refusal.
        std::wstring aside = L"previous\\version.txt." + std::to_wstring(i);
        for (auto [from, to] : {std::pair{L"version.txt", aside.c_str()}, {L"version.txt.new", L"version.txt"}})
            if (!MoveFileExW((dir / from).c_str(), (dir / to).c_str(), 0)) {
                // Keeps only the first error. Once a move aside is refused, the move of the new
                // file fails too, because version.txt is still there, and that later code would
                // hide the cause.
                if (!refused++) code = GetLastError();
            }
    }
    done = true;
    // The reader uses dir by reference, so it has to end before dir is destroyed; destroying a
    // thread that has not been joined would also terminate the program.
    reader.join();
    EXPECT_EQ(refused, 0) << "renames refused while the file was being read, the first with Windows error " << code;
}

// Shaped like the service's answer: nested account objects, a source archive and a Linux
// package before the Windows one, "digest" before "browser_download_url" in each asset.
static std::string release_answer(const std::string& windows_digest, const std::string& body)
{
    // The digest goes in as raw JSON, so the caller supplies the quotes, null or a whole object.
    // The body lands between quotes, so the caller must have escaped it already.
    return R"json({
  "url": "https://api.github.com/repos/jvarden/DuskCellforge/releases/1",
  "author": {"login": "jvarden", "id": 4711, "url": "https://api.github.com/users/jvarden"},
  "tag_name": "v0.0.8",
  "name": "DuskCellforge v0.0.8",
  "assets": [
    {
      "url": "https://api.github.com/repos/jvarden/DuskCellforge/releases/assets/101",
      "name": "DuskCellforge-v0.0.8-source.tar.gz",
      "uploader": {"login": "jvarden", "id": 4711, "digest": "sha256:uploader"},
      "size": 2048,
      "digest": "sha256:aaaa",
      "browser_download_url": "https://github.com/jvarden/DuskCellforge/releases/download/v0.0.8/DuskCellforge-v0.0.8-source.tar.gz"
    },
    {
      "url": "https://api.github.com/repos/jvarden/DuskCellforge/releases/assets/102",
      "name": "DuskCellforge-v0.0.8-windows-x64.zip",
      "uploader": {"login": "jvarden", "id": 4711, "digest": "sha256:uploader"},
      "content_type": "application/zip",
      "size": 123456,
      "digest": )json" +
           windows_digest + R"json(,
      "download_count": 3,
      "browser_download_url": "https://github.com/jvarden/DuskCellforge/releases/download/v0.0.8/DuskCellforge-v0.0.8-windows-x64.zip"
    },
    {
      "name": "DuskCellforge-v0.0.8-linux-x64.zip",
      "digest": "sha256:cccc",
      "browser_download_url": "https://github.com/jvarden/DuskCellforge/releases/download/v0.0.8/DuskCellforge-v0.0.8-linux-x64.zip"
    }
  ],
  "tarball_url": "https://api.github.com/repos/jvarden/DuskCellforge/tarball/v0.0.8",
  "body": ")json" +
           body + R"json("
})json";
}

// The wrong digests stand on both sides of the right one: aaaa in the source archive, uploader in
// a nested object of the same asset, cccc in the Linux package. Taking the first digest in the
// text, or the nearest one before the URL without regard to nesting, risks one of those. The notes
// also show that JSON escapes are undone, giving a real CR LF and plain quotes.
TEST(release_answer, the_windows_package_and_its_own_digest_are_picked)
{
    ReleaseAnswer r = read_release(release_answer("\"sha256:bbbb\"", "Fixes.\\r\\n- \\\"Quoted\\\""));
    EXPECT_EQ(r.tag, "v0.0.8");
    EXPECT_EQ(r.url,
              "https://github.com/jvarden/DuskCellforge/releases/download/v0.0.8/DuskCellforge-v0.0.8-windows-x64.zip");
    EXPECT_EQ(r.digest, "sha256:bbbb");
    EXPECT_EQ(r.notes, "Fixes.\r\n- \"Quoted\"");
}

TEST(release_answer, a_package_without_a_digest_of_its_own_gets_none)
{
    // null, and a digest that only a nested object of the asset has, are both no digest
    EXPECT_EQ(read_release(release_answer("null", "")).digest, "");
    // The value is itself an object here. Its inner member has the right name but sits one level
    // too deep to belong to the asset.
    EXPECT_EQ(read_release(release_answer("{\"digest\": \"sha256:nested\"}", "")).digest, "");
}

// The search for a digest has to cover the whole asset, not just what precedes the URL, yet stay
// out of the neighbour that holds 1111. The label contains an escaped quote and braces, so
// counting braces without tracking strings would lose the asset's end before it reaches 2222.
TEST(release_answer, a_digest_after_the_url_in_the_same_asset_counts)
{
    const char* answer =
        R"({"tag_name":"v1.0.0","assets":[{"name":"a","digest":"sha256:1111",)"
        R"("browser_download_url":"https://h/a.zip"},{"browser_download_url":)"
        R"("https://h/DuskCellforge-v1.0.0-windows-x64.zip","label":"x\"}{","digest":"sha256:2222"}]})";
    ReleaseAnswer r = read_release(answer);
    EXPECT_EQ(r.url, "https://h/DuskCellforge-v1.0.0-windows-x64.zip");
    EXPECT_EQ(r.digest, "sha256:2222");
}

// The ending -windows-x64.zip is compared with case and must be the last thing in the URL, with at
// least one character before it. When no asset fits, the URL stays empty, which the main loop's
// tests below turn into "no Windows package yet".
TEST(release_answer, only_a_url_longer_than_the_exact_ending_is_the_package)
{
    struct Case {
        const char* url;
        bool package;
    };
    const Case cases[] = {
        {"https://h/DuskCellforge-v1-windows-x64.zip", true},
        {"x-windows-x64.zip", true},
        {"-windows-x64.zip", false},
        {"https://h/DuskCellforge-v1-WINDOWS-X64.ZIP", false},
        {"https://h/DuskCellforge-v1-windows-x64.zip.sig", false},
        {"https://h/DuskCellforge-v1-windows-arm64.zip", false},
    };
    for (const Case& c : cases) {
        std::string answer =
            std::string(R"({"tag_name":"v1.0.0","assets":[{"browser_download_url":")") + c.url + "\"}]}";
        EXPECT_EQ(read_release(answer).url, c.package ? c.url : "") << c.url;
    }
    EXPECT_EQ(read_release(release_answer("null", "")).url.empty(), false);
    std::string no_windows = R"({"tag_name":"v1.0.0","assets":[{"browser_download_url":"https://h/a-linux-x64.zip"},)"
                             R"({"browser_download_url":"https://h/a-source.tar.gz"}]})";
    EXPECT_EQ(read_release(no_windows).url, "");
}

// The signature's URL must be the chosen package's full URL plus .sig, so E-v1's signature is not
// taken for D-v1. As it may be listed first, it cannot be settled before the package is known.
TEST(release_answer, the_signature_is_the_asset_named_like_the_package_plus_sig)
{
    struct Case {
        const char* what;
        const char* assets;
        const char* signature;
    };
    const Case cases[] = {
        {"listed before the package",
         R"([{"browser_download_url":"https://h/D-v1-windows-x64.zip.sig"},{"browser_download_url":"https://h/D-v1-windows-x64.zip"}])",
         "https://h/D-v1-windows-x64.zip.sig"},
        {"listed after it",
         R"([{"browser_download_url":"https://h/D-v1-windows-x64.zip"},{"browser_download_url":"https://h/D-v1-windows-x64.zip.sig"}])",
         "https://h/D-v1-windows-x64.zip.sig"},
        {"another package's",
         R"([{"browser_download_url":"https://h/D-v1-windows-x64.zip"},{"browser_download_url":"https://h/E-v1-windows-x64.zip.sig"}])",
         ""},
        {"another ending",
         R"([{"browser_download_url":"https://h/D-v1-windows-x64.zip"},{"browser_download_url":"https://h/D-v1-windows-x64.zip.asc"}])",
         ""},
        {"no package, so no signature", R"([{"browser_download_url":"https://h/D-v1-windows-x64.zip.sig"}])", ""},
    };
    for (const Case& c : cases) {
        std::string answer = std::string(R"({"tag_name":"v1","assets":)") + c.assets + "}";
        EXPECT_EQ(read_release(answer).signature_url, c.signature) << c.what;
    }
}

TEST(rate_limit_until, a_403_or_429_with_none_left_or_a_retry_after_says_when)
{
    const int64_t now = 1800000000;  // 2027-01-15 08:00:00 UTC
    struct Case {
        const char* what;
        unsigned status;
        const char* remaining;
        const char* reset;
        const char* retry_after;
        // Seconds since 1970, or 0 when the answer is not a rate limit.
        int64_t until;
    };
    // Status comes first: anything but 403 or 429 gives 0, whatever the headers say. A readable
    // Retry-After then beats the reset, so 60 gives now + 60 although the reset is 9000 s away.
    // Without one, a remaining count of "0" is needed before the reset counts. A past reset is
    // raised to now, and a missing one becomes now + 3600.
    const Case cases[] = {
        {"none left, with the reset", 403, "0", "1800001800", "", 1800001800},
        {"the same with 429", 429, "0", "1800000300", "", 1800000300},
        {"a Retry-After in seconds", 429, "", "", "120", now + 120},
        {"a Retry-After as an HTTP date", 403, "", "", "Fri, 15 Jan 2027 08:30:00 GMT", 1800001800},
        {"Retry-After wins over the reset", 403, "0", "1800009000", "60", now + 60},
        {"a reset already past is now", 403, "0", "1700000000", "", now},
        {"none left without a reset: the service's hour", 403, "0", "", "", now + 3600},
        {"requests left: a plain refusal", 403, "59", "1800001800", "", 0},
        {"a 429 that says nothing more", 429, "", "", "", 0},
        {"a date in another form is no date", 403, "", "", "Friday, 15-Jan-27 08:30:00 GMT", 0},
        {"another status", 500, "0", "1800001800", "60", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rate_limit_until(c.status, c.remaining, c.reset, c.retry_after, now), c.until) << c.what;
}

// Failure is -1 because 0 is itself a valid moment, the start of 1970. The zone must read GMT, the
// month must be a known name and the hour at most 23; 29 February 2024 checks the leap day.
TEST(http_date_seconds, reads_the_imf_fixdate_only)
{
    EXPECT_EQ(http_date_seconds("Sun, 06 Nov 1994 08:49:37 GMT"), 784111777);
    EXPECT_EQ(http_date_seconds("Thu, 29 Feb 2024 23:59:59 GMT"), 1709251199);
    EXPECT_EQ(http_date_seconds("Sun, 06 Nov 1994 08:49:37 UTC"), -1);
    EXPECT_EQ(http_date_seconds("Sun, 06 Xyz 1994 08:49:37 GMT"), -1);
    EXPECT_EQ(http_date_seconds("Sun, 06 Nov 1994 24:49:37 GMT"), -1);
    EXPECT_EQ(http_date_seconds("Sun Nov  6 08:49:37 1994"), -1);
    EXPECT_EQ(http_date_seconds(""), -1);
}

TEST(release_answer, the_notes_are_cut_to_16384_bytes_between_characters)
{
    // The two bytes of the accented letter would be numbers 16384 and 16385, so a cut at 16384
    // would leave half a character. The whole letter goes instead, leaving 16383 bytes, while
    // plain letters fill the limit exactly.
    std::string body = std::string(16383, 'n') + "\xC3\xA9" + "tail";
    EXPECT_EQ(read_release(release_answer("null", body)).notes, std::string(16383, 'n'));
    EXPECT_EQ(read_release(release_answer("null", std::string(17000, 'n'))).notes.size(), 16384u);
}

// --- what the main loop does with a posted result ---

class update_result : public fresh_launcher {};
// Empty, because TEST_F needs a class of the suite's name; the setup comes from fresh_launcher.
class update_refused : public fresh_launcher {};

// The part of g_upd that a worker leaves behind when it ends. An empty url means that no Windows
// package was found, and an empty error on a failure makes the main loop use its general text.
struct Posted {
    bool ok;
    const wchar_t* status;
    const wchar_t* error;
    const wchar_t* latest;
    const wchar_t* url;
};

// Plays the end of a worker. The flags and the texts change under one lock, so whoever sees
// finished set under that lock also sees the result that belongs to it.
static void post(const Posted& p)
{
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    g_upd.running = false;
    g_upd.finished = true;
    g_upd.ok = p.ok;
    g_upd.status = p.status;
    g_upd.error = p.error;
    g_upd.latest = p.latest;
    g_upd.url = p.url;
}

TEST_F(update_result, a_finished_check_gives_its_message_or_the_offer)
{
    const wchar_t* zip = L"https://localhost/dl/DuskCellforge-v0.0.8-windows-x64.zip";
    const std::wstring kept = L". Your saves, settings and DLC are kept, and a copy of your saves is made first. The "
                              L"game is then rebuilt where it changed, which takes a few minutes.";
    struct Case {
        const char* installed;
        Posted posted;
        Mode mode;
        std::wstring title;
        std::wstring text;
    };
    // Versions are compared as numbers, so v0.0.10 is newer than 0.0.9, and a tag without its v
    // still equals 0.0.7. "Latest version" names the installed one, even when it is ahead of the
    // release. With no version.txt the installed number is 0, so v0.0.1 is offered and the text
    // has a gap where the version would stand. An offer needs both a newer number and a URL.
    const Case cases[] = {
        {"0.0.7\r\n",
         {true, L"Checking for updates", L"", L"v0.0.7", zip},
         Mode::Message,
         L"No update",
         L"You have the latest version (v0.0.7)."},
        {"0.0.7",
         {true, L"Checking for updates", L"", L"0.0.7", zip},
         Mode::Message,
         L"No update",
         L"You have the latest version (v0.0.7)."},
        {"0.0.8",
         {true, L"Checking for updates", L"", L"v0.0.7", L""},
         Mode::Message,
         L"No update",
         L"You have the latest version (v0.0.8)."},
        {"0.0.7",
         {true, L"Checking for updates", L"", L"v0.0.8", L""},
         Mode::Message,
         L"Update",
         L"Version v0.0.8 is out, but it has no Windows package yet."},
        {"0.0.9",
         {true, L"Checking for updates", L"", L"v0.0.10", zip},
         Mode::Confirm,
         L"Update to v0.0.10?",
         L"You have v0.0.9" + kept},
        {nullptr,
         {true, L"Checking for updates", L"", L"v0.0.1", zip},
         Mode::Confirm,
         L"Update to v0.0.1?",
         L"You have " + kept},
        {"0.0.7",
         {false, L"Checking for updates", L"The update server answered 404.", L"", L""},
         Mode::Message,
         L"Update",
         L"The update server answered 404."},
        {"0.0.7",
         {false, L"Copying the new version", L"", L"", L""},
         Mode::Message,
         L"Update",
         L"The update could not be completed."},
    };
    for (const Case& c : cases) {
        // A new root for each case, so the one with nullptr really has no version.txt left over
        // from the case before.
        TempDir root;
        use_root(root.path());
        if (c.installed) write_file(root / L"version.txt", c.installed);
        // A case that ends in Confirm leaves this set, and the Message cases after it would then
        // fail the check for a null pointer.
        g_confirm_yes = nullptr;
        g_mode = Mode::Updating;
        post(c.posted);
        poll_update();
        EXPECT_EQ(g_mode, c.mode) << narrow(c.text);
        EXPECT_EQ(g_msg_title, c.title);
        EXPECT_EQ(g_msg_text, c.text);
        EXPECT_EQ(g_confirm_yes != nullptr, c.mode == Mode::Confirm) << narrow(c.text);
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        // The result is used up by one poll, so the next frame does not show the message again.
        EXPECT_FALSE(g_upd.finished);
    }
}

TEST_F(update_result, nothing_happens_until_a_result_is_posted)
{
    g_mode = Mode::Updating;
    g_msg_title = L"before";
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        g_upd.finished = false;
        g_upd.running = true;
    }
    poll_update();
    EXPECT_EQ(g_mode, Mode::Updating);
    EXPECT_EQ(g_msg_title, L"before");
}

TEST_F(update_result, an_applied_update_whose_rebuild_cannot_start_says_why_and_will_not_restart)
{
    TempDir root;  // no interpreter and no installer here
    use_root(root.path());
    g_mode = Mode::Updating;
    // The same shape of result with the status "Checking for updates" ended in an offer above. The
    // status "applied" is what sends poll_update on to the rebuild.
    post({true, L"applied", L"", L"v0.0.8", L"https://localhost/dl/x-windows-x64.zip"});
    poll_update();
    EXPECT_EQ(g_mode, Mode::Message);
    EXPECT_EQ(g_msg_title, L"Update");
    EXPECT_EQ(g_msg_text, L"The bundled Python is missing (python\\python.exe). Download the release again.");
    // The rebuild never began, so a restart left pending here could fire after some later,
    // unrelated run.
    EXPECT_FALSE(g_update_then_restart);
}

// A result counts only if it carries the current worker number, so a worker that was stopped
// cannot end the run that followed it.
TEST_F(update_result, update_fail_posts_a_failed_result_with_its_text_unless_a_stop_came_first)
{
    uint64_t worker;
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        g_upd.running = true;
        g_upd.finished = false;
        // Starts as true so that the final check shows update_fail clearing it.
        g_upd.ok = true;
        worker = g_upd.worker;
    }
    // Differs from the current number even when that is 0, since the unsigned subtraction then
    // wraps to the largest value.
    update_fail(L"from a stopped worker", worker - 1);
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        EXPECT_TRUE(g_upd.running) << "dropped";
        EXPECT_FALSE(g_upd.finished);
    }
    update_fail(L"The downloaded package could not be unpacked.", worker);
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    EXPECT_FALSE(g_upd.running);
    EXPECT_TRUE(g_upd.finished);
    EXPECT_FALSE(g_upd.ok);
    EXPECT_EQ(g_upd.error, L"The downloaded package could not be unpacked.");
}

// The refusal must come before anything in g_upd is touched: status and latest still hold their
// seeded values afterwards, and running stays false.
TEST_F(update_refused, neither_a_check_nor_an_update_starts_while_an_installer_runs)
{
    {
        std::lock_guard<std::mutex> lock(g_inst.mutex);
        g_inst.running = true;
    }
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        g_upd.running = false;
        g_upd.finished = false;
        g_upd.status = L"earlier";
        // With a package URL and a tag in place, apply_update has something to apply, so its
        // refusal can be put down to the running installer.
        g_upd.url = L"https://localhost/dl/DuskCellforge-v0.0.8-windows-x64.zip";
        g_upd.latest = L"v0.0.8";
    }
    const wchar_t* refusal = L"The installation is still running. Let it finish, or stop it, before updating.";
    for (void (*start)() : {check_for_updates, apply_update}) {
        // Put back for the second function; otherwise the mode and title left by the first would
        // let it pass without doing anything.
        g_mode = Mode::Menu;
        g_msg_title.clear();
        start();
        EXPECT_EQ(g_mode, Mode::Message);
        EXPECT_EQ(g_msg_title, L"Update");
        EXPECT_EQ(g_msg_text, refusal);
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        EXPECT_FALSE(g_upd.running);
        EXPECT_EQ(g_upd.status, L"earlier");
        EXPECT_EQ(g_upd.latest, L"v0.0.8");
    }
}

TEST(update_panel, the_bar_never_runs_past_full_and_amounts_are_whole_binary_megabytes)
{
    struct Case {
        double done, total;
        float fraction;
        const wchar_t* amounts;
    };
    // The fraction stops at 1, but the amounts are shown as they are, so 3000000 of 1000000 reads
    // 3 MB of 1 MB. Amounts round to the nearest 1048576 bytes: 524287 is just under half and
    // gives 0, 524289 just over and gives 1.
    const Case cases[] = {
        {0, 89128960, 0.0f, L"0 MB of 85 MB"},
        {12582912, 89128960, 12582912.0f / 89128960.0f, L"12 MB of 85 MB"},
        {500000, 1000000, 0.5f, L"0 MB of 1 MB"},
        {524287, 1048576, 524287.0f / 1048576.0f, L"0 MB of 1 MB"},
        {524289, 1048576, 524289.0f / 1048576.0f, L"1 MB of 1 MB"},
        {3000000, 1000000, 1.0f, L"3 MB of 1 MB"},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(download_fraction(c.done, c.total), c.fraction) << c.done;
        EXPECT_EQ(download_amounts(c.done, c.total), c.amounts) << c.done;
    }
}

TEST(apply_update, a_tag_from_the_service_cannot_make_the_backup_name_a_path)
{
    struct Case {
        const wchar_t* tag;
        const wchar_t* safe;
    };
    // Separators, the colon, wildcards, quotes, angle brackets, the bar and a control character
    // each become one underscore, so the length stays the same. Dots are kept, as versions need
    // them; without a separator beside it, ".." is just part of a single name and leads to no
    // parent folder.
    const Case cases[] = {
        {L"v0.0.8", L"v0.0.8"},
        {L"v1.0.0-rc.1+build", L"v1.0.0-rc.1+build"},
        {L"release/v1", L"release_v1"},
        {L"..\\..\\..\\Users\\Public", L".._.._.._Users_Public"},
        {L"C:\\x", L"C__x"},
        {L"v1*?\"<>|\x01", L"v1_______"},
    };
    for (const Case& c : cases) EXPECT_EQ(path_safe_tag(c.tag), c.safe) << narrow(c.tag);
}
