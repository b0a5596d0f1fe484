// install_state.json as game_installed reads it: a real file in a throwaway game folder,
// read through read_text, with the built game beside it.
#include "install/install.h"
#include "shell/shell.h"
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

static std::string g_dir;

static void remove_dir() { std::system(("rm -rf '" + g_dir + "'").c_str()); }

static void put(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size) fwrite(data, 1, size, f);
    fclose(f);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_dir.empty()) {
        char tmpl[] = "/tmp/dusk-fuzz-state-XXXXXX";
        if (!mkdtemp(tmpl)) abort();
        g_dir = tmpl;
        atexit(remove_dir);
        mkdir((g_dir + "/build-mingw").c_str(), 0755);
        mkdir((g_dir + "/game").c_str(), 0755);
        put(g_dir + "/build-mingw/DuskCellforge.exe", (const uint8_t*)"MZ", 2);
        g_root.assign(g_dir.begin(), g_dir.end());
    }
    put(g_dir + "/game/install_state.json", data, size);
    bool installed = game_installed();
    // only the first 4096 bytes count, each byte one unit, and the quoted word decides
    std::string head((const char*)data, size < 4096 ? size : 4096);
    if (installed != (head.find("\"build\"") != std::string::npos)) abort();
    return 0;
}
