// The release's notes (the "body" of the release service's answer, written by whoever
// publishes the release), widened as the check stores them and reduced to the plain text the
// update offer shows: bounded, with nothing in it that is no text to show.
#include "install/text.h"
#include "update/notes.h"
#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::wstring body = widen(std::string((const char*)data, size));
    std::wstring shown = plain_notes(body);
    if (shown.size() > kNotesShown) abort();
    // the reduction only takes away: never more than it read
    if (shown.size() > std::min(body.size(), kNotesRead)) abort();
    for (wchar_t c : shown)
        if ((c < 0x20 && c != L'\n') || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
            (c >= 0x2066 && c <= 0x2069))
            abort();
    // blank lines fold to one, and none begins or ends the text
    if (shown.find(L"\n\n\n") != std::wstring::npos) abort();
    if (!shown.empty() && (shown.front() == L'\n' || shown.back() == L'\n')) abort();
    // a high surrogate is never left without its low half by the cut
    if (shown.size() >= 2 && shown.back() == L'\u2026' && shown[shown.size() - 2] >= 0xD800 &&
        shown[shown.size() - 2] <= 0xDBFF)
        abort();
    return 0;
}
