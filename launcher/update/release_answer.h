// The release service's answer and the version numbers in it, read as plain C++ over the
// answer's bytes: no Windows here, so the tests and the fuzz target call it directly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// What the check takes from the service's latest-release answer (UTF-8 bytes): the tag, the
// Windows package's URL, digest and signature asset (empty when there is none), the first
// kNotesRead bytes of the notes (update/notes.h).
struct ReleaseAnswer {
    std::string tag;
    std::string url;
    std::string digest;
    std::string signature_url;  // the asset whose URL is the package's + ".sig"
    std::string notes;
};
ReleaseAnswer read_release(const std::string& answer);
// The unescaped string value of the first member named key at or after start; found_at gets
// the offset of its opening quote. Empty when there is none.
std::string json_str(const std::string& text, const std::string& key, size_t start, size_t* found_at);
// "v1.2.3" as 10203; missing parts count 0, text after the number is ignored.
int32_t version_number(const std::wstring& text);

// --- the service's limit on how often it is asked ---

// A 403 or 429 answer that says the service limits how often it is asked, by a remaining
// count of 0 (with the reset moment in seconds since 1970) or by a Retry-After (seconds, or
// an HTTP date): the moment to try again after, in seconds since 1970 (UTC), never before
// now. 0 when the answer is no such limit. A count of 0 without a reset waits an hour, the
// service's window.
int64_t rate_limit_until(unsigned status, const std::string& remaining, const std::string& reset,
                         const std::string& retry_after, int64_t now);
// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT") in seconds since 1970; -1 for anything else.
int64_t http_date_seconds(const std::string& text);
