// The installer's output as the reader thread takes it: the pipe's bytes in reads of any
// size through the line splitter, each line widened from UTF-8 into the one reused buffer
// and applied to a progress record. The first input byte sets how the reads are cut.
#include "install/install.h"
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

struct Seen {
    std::vector<std::string> lines;
};

static void check_record(const InstallRecord& r)
{
    if (r.log.size() > 5) abort();
    // a "@progress" line whose figures are no numbers is shown as it came, so the user
    // sees what the installer said; no other protocol line reaches the log
    for (const std::wstring& l : r.log)
        if (l.empty() || (l[0] == L'@' && l.compare(0, 10, L"@progress ") != 0)) abort();
}

static std::vector<std::string> split_all(const uint8_t* data, size_t size, unsigned cut, InstallRecord* r)
{
    LineSplitter s;
    std::vector<std::string> lines;
    std::wstring line;  // reused for every line, as the reader does
    auto take = [&](const char* text, size_t len) {
        if (len > kMaxLineBytes) abort();
        if (memchr(text, '\n', len)) abort();  // a line ends at its line feed
        lines.emplace_back(text, len);
        if (r) {
            widen_into(line, text, len);
            if (line != widen(std::string(text, len))) abort();  // nothing carried over from the last line
            // every unit the converter makes arrives: the buffer it is given is big enough
            if (len && line.size() != (size_t)MultiByteToWideChar(CP_UTF8, 0, text, (int)len, nullptr, 0)) abort();
            apply_line(*r, line, 1000);
            check_record(*r);
        }
    };
    for (size_t at = 0, k = 0; at < size; k++) {
        // read sizes from 1 byte up, varying with cut, like a pipe under load
        size_t n = cut == 0 ? size : 1 + ((k * 131 + cut * 7) % (cut * 97 + 1));
        if (n > size - at) n = size - at;
        split_lines(s, (const char*)data + at, n, take);
        if (s.pending.size() > kMaxLineBytes) abort();
        at += n;
    }
    return lines;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    unsigned cut = data[0];
    InstallRecord r;
    reset_record(r, 0);
    std::vector<std::string> chunked = split_all(data + 1, size - 1, cut, &r);
    // every line feed ends one line, a line too long to keep whole too; what follows the
    // last one waits
    if (chunked.size() != (size_t)std::count(data + 1, data + size, '\n')) abort();
    // the lines do not depend on where the reads end
    if (cut != 0 && split_all(data + 1, size - 1, 0, nullptr) != chunked) abort();
    return 0;
}
