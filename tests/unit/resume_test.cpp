// The pure pieces of a resumed download: the range answer's check, the record beside the
// part, the retry schedule, and the rate and time left on the amounts line.
#include "update/resume.h"
#include "update/update.h"
#include "support.h"
#include <gtest/gtest.h>

// --- Content-Range ---

TEST(content_range, only_a_whole_bytes_range_with_a_known_total_reads)
{
    struct Case {
        const char* header;
        bool ok;
        uint64_t first, last, total;
        // clang-format off
    } cases[] = {
        {"bytes 100-199/200", true, 100, 199, 200},
        {"bytes 0-0/1", true, 0, 0, 1},
        {" bytes  5-9/10 ", true, 5, 9, 10},
        {"bytes 4294967296-8589934591/8589934592", true, 4294967296ull, 8589934591ull, 8589934592ull},
        {"bytes */200", false, 0, 0, 0},         // the 416 form
        {"bytes 100-199/*", false, 0, 0, 0},     // total unknown
        {"bytes 200-100/300", false, 0, 0, 0},   // backwards
        {"bytes 100-200/200", false, 0, 0, 0},   // past the end
        {"items 100-199/200", false, 0, 0, 0},
        {"bytes 100-199/200x", false, 0, 0, 0},
        {"bytes -199/200", false, 0, 0, 0},
        {"bytes 1-2/99999999999999999999", false, 0, 0, 0},  // beyond 64 bits
        {"", false, 0, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        ContentRange r = read_content_range(c.header);
        EXPECT_EQ(r.ok, c.ok) << c.header;
        if (!c.ok) continue;
        EXPECT_EQ(r.first, c.first) << c.header;
        EXPECT_EQ(r.last, c.last) << c.header;
        EXPECT_EQ(r.total, c.total) << c.header;
    }
}

TEST(range_answer, a_206_is_appended_only_from_the_byte_asked_for_and_of_the_same_size)
{
    struct Case {
        unsigned status;
        uint64_t offset, size;
        const char* range;
        RangeAnswer expect;
        // clang-format off
    } cases[] = {
        {206, 1000, 5000, "bytes 1000-4999/5000", RangeAnswer::append},
        {206, 1000, 5000, "bytes 1000-1999/5000", RangeAnswer::append},  // less than asked: the rest later
        {206, 1000, 5000, "bytes 999-4999/5000", RangeAnswer::refetch},  // another start
        {206, 1000, 5000, "bytes 1001-4999/5000", RangeAnswer::refetch},
        {206, 1000, 5000, "bytes 1000-5999/6000", RangeAnswer::refetch},  // another size
        {206, 1000, 5000, "", RangeAnswer::refetch},                      // no range named
        {206, 1000, 5000, "bytes */5000", RangeAnswer::refetch},
        {416, 1000, 5000, "bytes */5000", RangeAnswer::refetch},
        {200, 1000, 5000, "", RangeAnswer::restart},  // range ignored, or the file changed
        {200, 0, 0, "", RangeAnswer::restart},        // the first answer
        {206, 0, 0, "bytes 0-9/10", RangeAnswer::refuse},  // nothing asked for a range
        {404, 1000, 5000, "", RangeAnswer::refuse},
        {500, 0, 0, "", RangeAnswer::refuse},
        {0, 1000, 5000, "", RangeAnswer::refuse},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(judge_range_answer(c.status, c.offset, c.size, c.range), c.expect)
            << c.status << " " << c.offset << " " << c.range;
}

TEST(range_answer, if_range_names_a_strong_etag_or_else_last_modified)
{
    const std::string date = "Thu, 31 Dec 2026 10:00:00 GMT";
    EXPECT_EQ(range_validator("\"abc\"", date), "\"abc\"");
    EXPECT_EQ(range_validator("W/\"abc\"", date), date) << "a weak ETag cannot vouch for the bytes";
    EXPECT_EQ(range_validator("", date), date);
    EXPECT_EQ(range_validator("W/\"abc\"", ""), "");
    EXPECT_EQ(range_validator("", ""), "");
    EXPECT_EQ(range_validator("\"a\r\nX-Evil: 1\"", ""), "") << "no header can be smuggled into the request";
}

// --- the record ---

static ResumeRecord sample_record()
{
    return {"https://localhost/dl/DuskCellforge-v0.0.8-windows-x64.zip", 5000, "\"5f-1388\"", 1200};
}

TEST(resume_record, what_is_written_reads_back)
{
    ResumeRecord r;
    ASSERT_TRUE(read_resume_record(write_resume_record(sample_record()), r));
    EXPECT_EQ(r.url, sample_record().url);
    EXPECT_EQ(r.size, 5000u);
    EXPECT_EQ(r.validator, "\"5f-1388\"");
    EXPECT_EQ(r.bytes, 1200u);
}

TEST(resume_record, a_missing_or_damaged_record_is_not_read)
{
    std::string good = write_resume_record(sample_record());
    std::string crlf;
    for (char c : good) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::string head = "DuskLauncher download 1\n";
    struct Case {
        std::string text;
        bool ok;
        // clang-format off
    } cases[] = {
        {good, true},
        {crlf, true},
        {"", false},                                  // missing: an empty read
        {good.substr(0, good.size() - 1), false},     // cut inside the last line
        {good.substr(0, good.size() / 2), false},
        {"DuskLauncher download 2\n" + good.substr(head.size()), false},  // another layout
        {head + "url=u\nsize=10\nvalidator=v\n", false},                   // bytes missing
        {head + "url=u\nsize=10\nvalidator=v\nbytes=11\n", false},         // more than the whole
        {head + "url=u\nsize=10\nvalidator=v\nbytes=-1\n", false},
        {head + "url=u\nsize=1e3\nvalidator=v\nbytes=1\n", false},
        {head + "url=u\nsize=10\nvalidator=v\nbytes=1\nbytes=2\n", false},  // twice
        {head + "url=u\nsize=10\nvalidator=v\nbytes=1\nextra=1\n", false},
        {head + "url=u\nsize=10\nvalidator=v\nbytes=1\njunk\n", false},
        {std::string("\0\xff\xfe", 3), false},
        {head + "url=u\nsize=10\nvalidator=v\r\r\nbytes=1\n", false},  // a CR in a field
        {head + "url=u\rv\nsize=10\nvalidator=v\nbytes=1\n", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        ResumeRecord r = sample_record();
        r.bytes = 77;
        EXPECT_EQ(read_resume_record(c.text, r), c.ok) << c.text;
        if (!c.ok) EXPECT_EQ(r.bytes, 77u) << "left as it was";
    }
}

TEST(resume_record, a_part_goes_on_only_for_its_own_url_and_never_past_its_bytes_or_the_last_byte)
{
    ResumeRecord r = sample_record();  // 1200 of 5000 bytes
    EXPECT_EQ(resume_offset(r, r.url, 1200), 1200u);
    EXPECT_EQ(resume_offset(r, r.url, 3000), 1200u) << "bytes past the record's count are not vouched for";
    EXPECT_EQ(resume_offset(r, r.url, 800), 800u) << "a part shorter than the record";
    EXPECT_EQ(resume_offset(r, r.url, 0), 0u) << "the part is missing";
    EXPECT_EQ(resume_offset(r, "https://localhost/dl/DuskCellforge-v0.0.9-windows-x64.zip", 1200), 0u);
    r.bytes = 5000;
    EXPECT_EQ(resume_offset(r, r.url, 5000), 4999u) << "a whole part is still checked against the service";
    ResumeRecord no_validator = sample_record();
    no_validator.validator.clear();
    EXPECT_EQ(resume_offset(no_validator, no_validator.url, 1200), 0u);
}

// --- tries ---

TEST(retries, five_retries_wait_1_2_4_8_and_16_s)
{
    EXPECT_EQ(kRetries, 5);
    const uint32_t waits[] = {1000, 2000, 4000, 8000, 16000};
    for (int n = 1; n <= 5; n++) EXPECT_EQ(retry_wait_ms(n, 1000), waits[n - 1]) << n;
    EXPECT_EQ(retry_wait_ms(3, 100), 400u) << "a shortened first wait doubles the same way";
}

TEST(retries, the_status_line_counts_whole_seconds_down)
{
    EXPECT_EQ(retry_status(4000, 2), L"Connection lost. Trying again in 4 s (2 of 5)\u2026");
    EXPECT_EQ(retry_status(3001, 2), L"Connection lost. Trying again in 4 s (2 of 5)\u2026");
    EXPECT_EQ(retry_status(1, 5), L"Connection lost. Trying again in 1 s (5 of 5)\u2026");
}

// --- rate and time left ---

TEST(rate, shown_after_3_s_over_the_last_5_s)
{
    RateMeter m;
    EXPECT_EQ(m.rate(10000), 0) << "nothing measured";
    m.start(0, 0);
    for (uint64_t t = 100; t <= 2900; t += 100) m.add(t, t * 1000.0);  // 1 MB/s in bytes of 1000
    EXPECT_EQ(m.rate(2900), 0) << "not before 3 s";
    for (uint64_t t = 3000; t <= 10000; t += 100) m.add(t, t < 6000 ? t * 1000.0 : 6e6 + (t - 6000) * 4000.0);
    // from 5 s to 10 s: 1 s at 1000 bytes/ms, then 4 s at 4000 bytes/ms
    EXPECT_DOUBLE_EQ(m.rate(10000), (1e6 + 16e6) / 5.0);
    // a stall: nothing arrives, the rate falls over the window
    EXPECT_LT(m.rate(14000), m.rate(10000));
    m.start(20000, 2e7);  // a retry: the next 3 s show no rate again
    m.add(21000, 2.1e7);
    EXPECT_EQ(m.rate(21000), 0);
}

TEST(rate, the_amounts_line_adds_the_rate_and_the_time_left_in_the_install_screens_minutes)
{
    const double M = 1048576;
    struct Case {
        double done, total, rate;
        const wchar_t* text;
    } cases[] = {
        {120 * M, 512 * M, 0, L"120 MB of 512 MB"},  // no rate yet, or a retry waiting
        {120 * M, 512 * M, 8.4 * M, L"120 MB of 512 MB \u00b7 8.4 MB/s \u00b7 under 2 minutes left"},
        {120 * M, 512 * M, 2 * M, L"120 MB of 512 MB \u00b7 2.0 MB/s \u00b7 about 3 minutes left"},
        {500 * M, 512 * M, 8 * M, L"500 MB of 512 MB \u00b7 8.0 MB/s \u00b7 under 2 minutes left"},
        {512 * M, 512 * M, 8 * M, L"512 MB of 512 MB \u00b7 8.0 MB/s"},
        {0, 512 * M, 0.04 * M, L"0 MB of 512 MB \u00b7 0.0 MB/s \u00b7 about 213 minutes left"},
        // a trickle: a time left beyond 99 hours says nothing, and its minutes would not fit an int
        {0, 512 * M, 1, L"0 MB of 512 MB \u00b7 0.0 MB/s"},
    };
    for (const Case& c : cases) EXPECT_EQ(download_amounts(c.done, c.total, c.rate), c.text) << c.rate;
}
