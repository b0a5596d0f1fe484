// Text helpers of the installer runner: the installer's UTF-8 output widened for the
// record, and quoting for a command line.
#include "install/text.h"
#include <windows.h>

std::wstring quote(const std::wstring& s) { return L"\"" + s + L"\""; }

// Malformed UTF-8 is no error: the converter puts U+FFFD in its place. A text in UTF-16
// never has more units than its UTF-8 has bytes, so one pass into a buffer of that size
// does; plain ASCII, the bulk of an installer's output, is copied without the converter.
void widen_into(std::wstring& out, const char* s, size_t n)
{
    out.resize(n);
    size_t i = 0;
    while (i < n && (unsigned char)s[i] < 0x80) {
        out[i] = (wchar_t)s[i];
        ++i;
    }
    if (i == n) return;
    int len = MultiByteToWideChar(CP_UTF8, 0, s + i, (int)(n - i), &out[i], (int)(n - i));
    out.resize(i + (size_t)len);
}

std::wstring widen(const std::string& s)
{
    std::wstring w;
    widen_into(w, s.data(), s.size());
    return w;
}
