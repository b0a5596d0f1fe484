// Cuts the installer's output into lines as the pipe delivers it: reads end anywhere, in
// the middle of a line or of a multi-byte character, so bytes wait until their line feed.
#include "install/install.h"
#include <cstring>

// The bound may fall inside a multi-byte character: drop its unfinished bytes so the kept
// head converts cleanly.
static void drop_cut_character(std::string& text)
{
    size_t at = text.size();
    int continuation = 0;
    while (continuation < 3 && at > 0 && ((unsigned char)text[at - 1] & 0xC0) == 0x80) {
        --at;
        ++continuation;
    }
    if (at == 0) return;
    unsigned char lead = (unsigned char)text[at - 1];
    size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (need > 1 && (size_t)continuation + 1 < need) text.resize(at - 1);
}

// Appends bytes of the unfinished line, up to kMaxLineBytes. An installer that prints
// megabytes without a line feed (a progress bar drawn with CRs, binary junk) must not grow
// the buffer without end: the head of such a line is kept and shown, the rest up to its
// line feed is dropped.
static void keep_pending(LineSplitter& s, const char* data, size_t n)
{
    if (s.overlong || n == 0) return;
    size_t room = kMaxLineBytes - s.pending.size();
    if (n <= room) {
        s.pending.append(data, n);
        return;
    }
    s.pending.append(data, room);
    drop_cut_character(s.pending);
    s.overlong = true;
}

void split_lines(LineSplitter& s, const char* data, size_t n, const std::function<void(const char*, size_t)>& line)
{
    size_t start = 0;
    for (;;) {
        const void* lf = start < n ? memchr(data + start, '\n', n - start) : nullptr;
        if (!lf) break;
        size_t end = (size_t)((const char*)lf - data);
        const char* text;
        size_t len;
        if (s.pending.empty() && !s.overlong && end - start <= kMaxLineBytes) {
            text = data + start;  // the whole line came in this read: no copy
            len = end - start;
        } else {
            keep_pending(s, data + start, end - start);
            text = s.pending.data();
            len = s.pending.size();
        }
        if (len > 0 && text[len - 1] == '\r') --len;
        line(text, len);
        s.pending.clear();
        s.overlong = false;
        start = end + 1;
    }
    keep_pending(s, data + start, n - start);
}
