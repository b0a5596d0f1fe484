// Resuming the package download: the range answer's check, the record beside the part,
// the retry schedule and the rate meter. No Windows here.
#include "update/resume.h"
#include "texts/texts.h"
#include <algorithm>
#include <cwchar>

// --- range answers ---

// A decimal number of at most 19 digits from s[i], advancing i. False without a digit.
static bool read_number(const std::string& s, size_t& i, uint64_t& out)
{
    size_t start = i;
    uint64_t v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        if (i - start == 19) return false;  // fits 64 bits, with room to spare
        v = v * 10 + (uint64_t)(s[i] - '0');
        i++;
    }
    out = v;
    // Success leaves i on the first character after the digits, so "12x" gives true with i at 2;
    // callers must check what follows.
    return i > start;
}

ContentRange read_content_range(const std::string& header)
{
    ContentRange r;
    size_t i = 0;
    while (i < header.size() && header[i] == ' ') i++;
    // i is at most header.size() here, where compare still works and simply finds no match.
    if (header.compare(i, 6, "bytes ") != 0) return r;
    i += 6;
    while (i < header.size() && header[i] == ' ') i++;
    uint64_t first, last, total;
    if (!read_number(header, i, first) || i >= header.size() || header[i++] != '-') return r;
    if (!read_number(header, i, last) || i >= header.size() || header[i++] != '/') return r;
    if (!read_number(header, i, total)) return r;
    while (i < header.size() && header[i] == ' ') i++;
    // LAST is inclusive: "bytes 100-499/500" passes, while "bytes 100-500/500" names a byte past
    // the end. Text after the total is refused too.
    if (i != header.size() || first > last || last >= total) return r;
    r.ok = true;
    r.first = first;
    r.last = last;
    r.total = total;
    return r;
}

RangeAnswer judge_range_answer(unsigned status, uint64_t offset, uint64_t size, const std::string& content_range)
{
    if (status == 200) return RangeAnswer::restart;
    // Since 206 and 416 are refused at offset 0, a refetch, which asks without a Range, cannot
    // lead to another refetch.
    if (offset == 0) return RangeAnswer::refuse;  // no range was asked for
    if (status == 416) return RangeAnswer::refetch;
    if (status != 206) return RangeAnswer::refuse;
    ContentRange r = read_content_range(content_range);
    // r.last is not compared: with offset 1000 and size 5000, "bytes 1000-2999/5000" is still
    // appended.
    bool fits = r.ok && r.first == offset && r.total == size;
    return fits ? RangeAnswer::append : RangeAnswer::refetch;
}

std::string range_validator(const std::string& etag, const std::string& last_modified)
{
    // A line break would split the validator's line in the resume record, which is read line by
    // line.
    auto clean = [](const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; };
    if (!etag.empty() && etag.compare(0, 2, "W/") != 0 && clean(etag)) return etag;
    if (!last_modified.empty() && clean(last_modified)) return last_modified;
    return {};
}

// --- the record ---

static const char kRecordHead[] = "DuskLauncher download 1";

std::string write_resume_record(const ResumeRecord& r)
{
    // The url and the validator go in unescaped, so neither may hold a line break. The last line
    // ends in one too, because read_resume_record takes a line without it as cut short.
    return std::string(kRecordHead) + "\nurl=" + r.url + "\nsize=" + std::to_string(r.size) +
           "\nvalidator=" + r.validator + "\nbytes=" + std::to_string(r.bytes) + "\n";
}

bool read_resume_record(const std::string& text, ResumeRecord& out)
{
    // Filled apart from out, which is assigned only once the whole text has passed.
    ResumeRecord r;
    bool seen[4] = {false, false, false, false};  // url, size, validator, bytes
    size_t at = 0;
    bool head = true;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // Without this, "bytes=1000" cut to "bytes=10" would pass for a smaller number.
        if (end == std::string::npos) return false;  // a record cut in the middle of a line
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find('\r') != std::string::npos) return false;  // no field holds one
        if (head) {
            if (line != kRecordHead) return false;
            head = false;
            continue;
        }
        // Only the first "=" splits the line, so a URL with "=" in its query stays whole.
        size_t eq = line.find('=');
        if (eq == std::string::npos) return false;
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        size_t i = 0;
        int k = key == "url" ? 0 : key == "size" ? 1 : key == "validator" ? 2 : key == "bytes" ? 3 : -1;
        // Fields may come in any order, but an unknown or repeated key refuses the whole record.
        if (k < 0 || seen[k]) return false;
        seen[k] = true;
        if (k == 0) r.url = value;
        if (k == 2) r.validator = value;
        // i must reach the end of the value, so "12x" fails as well as an empty one.
        if (k == 1 && (!read_number(value, i, r.size) || i != value.size())) return false;
        if (k == 3 && (!read_number(value, i, r.bytes) || i != value.size())) return false;
    }
    if (head || !seen[0] || !seen[1] || !seen[2] || !seen[3] || r.bytes > r.size) return false;
    out = r;
    return true;
}

uint64_t resume_offset(const ResumeRecord& r, const std::string& url, uint64_t part_length)
{
    if (r.url != url || r.url.empty() || r.size == 0 || r.validator.empty()) return 0;
    // size is not 0 here, so size - 1 cannot wrap. With 800 bytes recorded, a part of 1000 and a
    // size of 5000, the download goes on from 800; a whole part gives 4999.
    return std::min({r.bytes, part_length, r.size - 1});
}

// --- tries ---

uint32_t retry_wait_ms(int n, uint32_t first_ms)
{
    if (n < 1) n = 1;
    if (n > kRetries) n = kRetries;
    // The clamps keep the shift between 0 and 4; n = 3 with first_ms = 1000 gives 1000 << 2, or
    // 4000 ms.
    return first_ms << (n - 1);
}

std::wstring retry_status(uint32_t ms_left, int n)
{
    // 3001 ms shows as 4 s, and 0 is reached only when no time is left.
    unsigned seconds = (ms_left + 999) / 1000;
    return tr(Text::retry_status,
              {{L"n", std::to_wstring(seconds)}, {L"try", std::to_wstring(n)}, {L"tries", std::to_wstring(kRetries)}});
}

// --- rate ---

static const uint64_t kRateWindowMs = 5000;
static const uint64_t kRateAfterMs = 3000;

void RateMeter::start(uint64_t now_ms, double bytes)
{
    samples_.clear();
    started_ = now_ms;
    // The bytes already there at the start are the baseline, so a resumed part does not count as
    // speed.
    samples_.push_back({now_ms, bytes});
}

void RateMeter::add(uint64_t now_ms, double bytes)
{
    if (samples_.empty()) {
        start(now_ms, bytes);
        return;
    }
    samples_.push_back({now_ms, bytes});
    // keep one sample at or before the window's start, so the window is always spanned
    while (samples_.size() > 2 && samples_[1].ms + kRateWindowMs <= now_ms) samples_.pop_front();
}

double RateMeter::rate(uint64_t now_ms) const
{
    if (samples_.empty() || now_ms < started_ + kRateAfterMs) return 0;
    // the newest sample older than the window stands for the bytes at its start
    const Sample* from = &samples_.front();
    // Samples lie in time order, so the last match is the newest. At 10000 ms with samples at
    // 4000, 5000 and 6000, the one at 5000 is taken; with no match the oldest sample stays.
    for (const Sample& s : samples_)
        if (s.ms + kRateWindowMs <= now_ms) from = &s;
    uint64_t span = now_ms - from->ms;
    if (span == 0) return 0;
    // The time runs up to now_ms, not to the last sample, so the rate sinks while no bytes arrive.
    double r = (samples_.back().bytes - from->bytes) * 1000.0 / (double)span;
    return r > 0 ? r : 0;
}
