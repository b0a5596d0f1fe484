// Resuming the package download: reading a range answer, the record kept beside a part,
// the waits between tries and the rate of the download. Plain C++ over bytes and numbers,
// no Windows, so every piece can be checked and fuzzed on its own.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

// --- the answer to "Range: bytes=N-" ---

// A Content-Range header of a 206 answer, "bytes FIRST-LAST/TOTAL". ok is false for
// anything else, "bytes */TOTAL" and an unknown total "*" included.
struct ContentRange {
    bool ok = false;
    uint64_t first = 0;
    uint64_t last = 0;
    uint64_t total = 0;
};
ContentRange read_content_range(const std::string& header);

// What a try does with the answer to a request for the bytes from offset on (offset 0:
// no Range was sent).
enum class RangeAnswer {
    append,   // a 206 from the first missing byte of a file of the expected size (one that ends
              // early is a drop: the rest is asked for again)
    restart,  // a 200: the body is the whole file, written from byte 0
    refetch,  // a 206 for other bytes or another size, or a 416: drop the part, ask again without Range
    refuse,   // any other status: the download fails with the server's status
};
RangeAnswer judge_range_answer(unsigned status, uint64_t offset, uint64_t size, const std::string& content_range);

// The validator a resumed request names in If-Range: a strong ETag, else Last-Modified;
// empty when the answer had neither (a weak ETag cannot name the same bytes).
std::string range_validator(const std::string& etag, const std::string& last_modified);

// --- the record beside a part in cache\update ---

struct ResumeRecord {
    std::string url;        // the package URL, UTF-8
    uint64_t size = 0;      // the whole package's length
    std::string validator;  // ETag or Last-Modified, as it goes into If-Range
    uint64_t bytes = 0;     // how many bytes of the part are the package's
};
std::string write_resume_record(const ResumeRecord& r);
// False for a missing, damaged or foreign text; out is then left as it was.
bool read_resume_record(const std::string& text, ResumeRecord& out);
// Where a new download of url can go on from, given the part's length on disk: 0 when
// the record is for another URL, has no validator or size, or the part is missing. Never
// past the last byte, so that even a whole part is checked against the server once.
uint64_t resume_offset(const ResumeRecord& r, const std::string& url, uint64_t part_length);

// --- tries ---

constexpr int kRetries = 5;
// The wait before retry n (1 to kRetries): first_ms, doubling each time (1, 2, 4, 8, 16 s).
uint32_t retry_wait_ms(int n, uint32_t first_ms);
// "Connection lost. Trying again in 4 s (2 of 5)…", seconds rounded up.
std::wstring retry_status(uint32_t ms_left, int n);

// --- rate ---

// The download's rate over the last 5 s, from the bytes it had at moments in milliseconds.
// Shown only once 3 s of the current try have passed.
class RateMeter {
  public:
    void start(uint64_t now_ms, double bytes);
    void add(uint64_t now_ms, double bytes);
    // Bytes per second, or 0 while there is nothing to show.
    double rate(uint64_t now_ms) const;

  private:
    struct Sample {
        uint64_t ms;
        double bytes;
    };
    uint64_t started_ = 0;
    std::deque<Sample> samples_;
};
