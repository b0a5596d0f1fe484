// install_state.json as game_installed reads it: a real file in a throwaway game folder,
// read through read_text, with the built game beside it. Any bytes: JSON, UTF-8, UTF-16LE.
#include "install/install.h"
#include "release_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (make_release_dir("state")) {
        mkdir((g_dir + "/build-mingw").c_str(), 0755);
        mkdir((g_dir + "/game").c_str(), 0755);
        put(g_dir + "/build-mingw/DuskCellforge.exe", (const uint8_t*)"MZ", 2);
    }
    put(g_dir + "/game/install_state.json", data, size);
    bool installed = game_installed();
    // the state as read_text promises to read it: the first 4096 bytes, past the UTF-16LE
    // mark as UTF-16LE (a byte left over at the end dropped), otherwise each byte one unit
    // past a UTF-8 mark; the quoted word decides
    size_t n = size < 4096 ? size : 4096;
    std::u16string text;
    if (n >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        for (size_t i = 2; i + 1 < n; i += 2) text += (char16_t)(data[i] | (data[i + 1] << 8));
    } else {
        size_t skip = n >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
        for (size_t i = skip; i < n; i++) text += (char16_t)data[i];
    }
    if (installed != (text.find(u"\"build\"") != std::u16string::npos)) abort();
    return 0;
}
