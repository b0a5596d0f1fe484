// Runs the update's steps after the download on a folder, for the scripts that kill it at
// random moments and time it. Copied into a game folder as its DuskLauncher.exe it is also a
// launcher that starts: with no arguments it exits 0 at once.
//   apply_run apply ROOT PACKAGE TAG [DIGEST]   the package stands in for the download
//   apply_run remove FOLDER | unpack ZIP FOLDER | copy SRC DST | hash FOLDER | sha256 FILE
// Each prints how long its work took, in seconds, on standard error.
#include "update/apply.h"
#include "update/update.h"
#include "shell/shell.h"
#include <windows.h>
#include <cstdio>

static double seconds_since(const LARGE_INTEGER& t0)
{
    LARGE_INTEGER t1, f;
    QueryPerformanceCounter(&t1);
    QueryPerformanceFrequency(&f);
    return (double)(t1.QuadPart - t0.QuadPart) / (double)f.QuadPart;
}

static int apply(int argc, wchar_t** argv)
{
    g_root = argv[2];
    g_ini = g_root + L"\\launcher.ini";
    prepare_update_folder();
    if (!CopyFileW(argv[3], (update_folder() + L"\\release.zip").c_str(), FALSE)) {
        fprintf(stderr, "cannot copy the package\n");
        return 2;
    }
    LARGE_INTEGER t0;
    QueryPerformanceCounter(&t0);
    std::wstring error;
    bool ok = apply_package(argv[4], argc > 5 ? argv[5] : L"", exe_path(), error);
    fprintf(stderr, "%.3f\n", seconds_since(t0));
    wprintf(L"%ls\n", ok ? L"applied" : error.c_str());
    return ok ? 0 : 1;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) return 0;
    std::wstring verb = argv[1];
    if (verb == L"apply" && argc >= 5) return apply(argc, argv);
    LARGE_INTEGER t0;
    QueryPerformanceCounter(&t0);
    int rc = 0;
    if (verb == L"remove" && argc == 3) remove_folder(argv[2]);
    else if (verb == L"unpack" && argc == 4) rc = unpack_zip(argv[2], argv[3]) ? 0 : 1;
    else if (verb == L"copy" && argc == 4) rc = copy_over(argv[2], argv[3], {}, 0) == 0 ? 0 : 1;
    else if (verb == L"hash" && argc == 3) printf("%016llx\n", (unsigned long long)tree_hash(argv[2], L""));
    else if (verb == L"sha256" && argc == 3) printf("%s\n", file_sha256(argv[2]).c_str());
    else {
        fprintf(stderr, "usage: apply_run apply ROOT PACKAGE TAG [DIGEST] | remove FOLDER | unpack ZIP FOLDER"
                        " | copy SRC DST | hash FOLDER | sha256 FILE\n");
        return 2;
    }
    fprintf(stderr, "%.3f\n", seconds_since(t0));
    return rc;
}
