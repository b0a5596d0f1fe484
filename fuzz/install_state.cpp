// install_state.json as game_installed reads it: a real file in a throwaway game folder,
// read through read_text, with the built game beside it.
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
    // only the first 4096 bytes count, each byte one unit, and the quoted word decides
    std::string head((const char*)data, size < 4096 ? size : 4096);
    if (installed != (head.find("\"build\"") != std::string::npos)) abort();
    return 0;
}
