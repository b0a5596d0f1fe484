// Runs the update's steps after the download on a folder, for the scripts that kill it at
// random moments and time it. Copied into a game folder as its DuskLauncher.exe it is also a
// launcher that starts: with no arguments it exits 0 at once.
//   apply_run apply ROOT PACKAGE TAG [DIGEST]   the package stands in for the download
//   apply_run remove FOLDER
#include "update/apply.h"
#include "update/update.h"
#include "shell/shell.h"
#include <windows.h>
#include <cstdio>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) return 0;
    std::wstring verb = argv[1];
    if (verb == L"remove" && argc == 3) {
        remove_folder(argv[2]);
        return 0;
    }
    if (verb != L"apply" || argc < 5) {
        fprintf(stderr, "usage: apply_run apply ROOT PACKAGE TAG [DIGEST] | remove FOLDER\n");
        return 2;
    }
    g_root = argv[2];
    g_ini = g_root + L"\\launcher.ini";
    prepare_update_folder();
    if (!CopyFileW(argv[3], (update_folder() + L"\\release.zip").c_str(), FALSE)) {
        fprintf(stderr, "cannot copy the package\n");
        return 2;
    }
    std::wstring error;
    bool ok = apply_package(argv[4], argc > 5 ? argv[5] : L"", exe_path(), error);
    wprintf(L"%ls\n", ok ? L"applied" : error.c_str());
    return ok ? 0 : 1;
}
