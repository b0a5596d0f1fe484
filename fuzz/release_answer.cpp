// The release service's answer as the check reads it: the tag, the Windows package's URL
// and digest and the notes out of read_release, the same texts widened as the check thread
// stores them, and json_str itself with a key and a start offset taken from the input.
#include "install/install.h"
#include "update/update.h"
#include "update/notes.h"
#include <cstdlib>

static void check_widened(const std::string& s)
{
    std::wstring w = widen(s);
    if (w.size() > s.size()) abort();  // UTF-8 never takes fewer bytes than UTF-16 units
    if (!s.empty() && w.size() != (size_t)MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), nullptr, 0))
        abort();  // and nothing the converter makes is lost
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string answer((const char*)data, size);
    ReleaseAnswer r = read_release(answer);
    const std::string end = "-windows-x64.zip";
    if (!r.url.empty() && (r.url.size() <= end.size() || r.url.compare(r.url.size() - end.size(), end.size(), end)))
        abort();
    if (r.url.empty() && !r.digest.empty()) abort();  // the digest belongs to the package asset
    if (r.notes.size() > kNotesRead) abort();
    for (const std::string* s : {&r.tag, &r.url, &r.digest, &r.notes}) {
        if (s->size() > size) abort();
        check_widened(*s);
    }

    // json_str with the first byte as key length and the next two as start offset
    if (size >= 3) {
        size_t key_len = data[0] % 24;
        size_t start = data[1] | (data[2] << 8);
        if (3 + key_len <= size) {
            std::string key((const char*)data + 3, key_len), text((const char*)data + 3 + key_len, size - 3 - key_len);
            size_t found_at = (size_t)-1;
            std::string v = json_str(text, key, start, &found_at);
            if (found_at != (size_t)-1 && (found_at >= text.size() || text[found_at] != '"' || found_at < start))
                abort();
            if (v.size() > text.size()) abort();
        }
    }
    return 0;
}
