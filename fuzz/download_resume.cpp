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
        if (resume_offset(r, r.url + "x", part) != 0) abort();
    }

    ContentRange c = read_content_range(text);
    if (c.ok && (c.first > c.last || c.last >= c.total)) abort();
    uint64_t offset = size, whole = size * 3 + 1;
    if (judge_range_answer(206, offset, whole, text) == RangeAnswer::append) {
        if (!c.ok || c.first != offset || c.total != whole) abort();
    }
    std::string v = range_validator(text, text);
    if (v.find_first_of("\r\n") != std::string::npos) abort();  // nothing but one header value
    return 0;
}
