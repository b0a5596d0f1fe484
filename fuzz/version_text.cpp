// Version texts: version.txt as version_text reads it from a real file, and the numbers
// version_number makes of it and of a tag as the release service sends it.
#include "install/install.h"
#include "release_dir.h"
#include "update/update.h"
#include <cwchar>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    make_release_dir("version");
    put(g_dir + "/version.txt", data, size);

    std::wstring v = version_text();
    if (!v.empty()) {
        if (v[0] != L'v' || v.size() < 2) abort();
        wchar_t last = v.back();
        if (last == L' ' || last == L'\r' || last == L'\n') abort();
        if (v.size() > 4097) abort();  // one read of at most 4096 bytes
    }
    version_number(v);
    // the same bytes as a tag: UTF-8 from the service, widened first
    int32_t n = version_number(widen(std::string((const char*)data, size)));
    // a plain dotted version with small parts keeps its meaning
    unsigned a = 0, b = 0, c = 0;
    if (size >= 3) {
        a = data[0] % 100, b = data[1] % 100, c = data[2] % 100;
        wchar_t text[40];
        swprintf(text, 40, L"v%u.%u.%u", a, b, c);
        if (version_number(text) != (int32_t)(a * 10000 + b * 100 + c)) abort();
    }
    (void)n;
    return 0;
}
