// The download's readers of outside input: the record beside a part (a file anything may
// have left in cache\update) and the Content-Range header of a range answer.
#include "update/resume.h"
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text((const char*)data, size);

    ResumeRecord r;
    if (read_resume_record(text, r)) {
        if (r.bytes > r.size) abort();
        // what was read writes back to a record that reads the same
        ResumeRecord again;
        if (!read_resume_record(write_resume_record(r), again)) abort();
        if (again.url != r.url || again.size != r.size || again.validator != r.validator || again.bytes != r.bytes)
            abort();
        // a resumed download never starts past the part, its record or the last byte
        uint64_t part = size * 977;
        uint64_t at = resume_offset(r, r.url, part);
        if (at > part || at > r.bytes || (r.size > 0 && at >= r.size)) abort();
        // nothing to go on from: another URL, no validator, no size, no part
        if (resume_offset(r, r.url + "x", part) != 0) abort();
        if ((r.validator.empty() || r.size == 0) && at != 0) abort();
        if (resume_offset(r, r.url, 0) != 0) abort();
    }

    ContentRange c = read_content_range(text);
    if (c.ok && (c.first > c.last || c.last >= c.total)) abort();
    // a 206 is appended exactly when it starts at the first missing byte of a file of the size
    // expected (from byte 0 nothing was asked for)
    if (c.ok && c.first > 0) {
        if (judge_range_answer(206, c.first, c.total, text) != RangeAnswer::append) abort();
        if (judge_range_answer(206, c.first + 1, c.total, text) == RangeAnswer::append) abort();
        if (judge_range_answer(206, c.first, c.total + 1, text) == RangeAnswer::append) abort();
    } else if (judge_range_answer(206, size, size * 3 + 1, text) == RangeAnswer::append) {
        abort();
    }
    // a strong ETag, else Last-Modified, else nothing; never a weak one, and only ever one
    // header value
    const std::string modified = "Tue, 15 Nov 1994 12:45:26 GMT";
    bool strong = !text.empty() && text.compare(0, 2, "W/") != 0 && text.find_first_of("\r\n") == std::string::npos;
    if (range_validator(text, modified) != (strong ? text : modified)) abort();
    if (range_validator(text, "") != (strong ? text : "")) abort();
    if (range_validator("", text).find_first_of("\r\n") != std::string::npos) abort();
    return 0;
}
