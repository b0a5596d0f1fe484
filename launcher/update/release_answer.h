// The release service's answer and the version numbers in it, read as plain C++ over the
// answer's bytes: no Windows here, so the tests and the fuzz target call it directly.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// What the check takes from the service's latest-release answer (UTF-8 bytes): the tag, the
// Windows package's URL and digest (empty when there is none), the first kNotesRead bytes of the
// notes (update/notes.h).
struct ReleaseAnswer {
    std::string tag;
    std::string url;
    std::string digest;
    std::string notes;
};
ReleaseAnswer read_release(const std::string& answer);
// The unescaped string value of the first member named key at or after start; found_at gets
// the offset of its opening quote. Empty when there is none.
std::string json_str(const std::string& text, const std::string& key, size_t start, size_t* found_at);
// "v1.2.3" as 10203; missing parts count 0, text after the number is ignored.
int32_t version_number(const std::wstring& text);
