// A throwaway release folder for the fuzz targets that read real files: made under /tmp on
// the first input, set as g_root, removed at exit.
#pragma once
#include "shell/shell.h"
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

static std::string g_dir;

static void remove_dir() { std::system(("rm -rf '" + g_dir + "'").c_str()); }

// True on the first call, when the folder has just been made; name tells the runs apart.
static bool make_release_dir(const char* name)
{
    if (!g_dir.empty()) return false;
    std::string tmpl = std::string("/tmp/dusk-fuzz-") + name + "-XXXXXX";
    if (!mkdtemp(&tmpl[0])) abort();
    g_dir = tmpl;
    atexit(remove_dir);
    g_root.assign(g_dir.begin(), g_dir.end());
    return true;
}

static void put(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    if (size) fwrite(data, 1, size, f);
    fclose(f);
}
