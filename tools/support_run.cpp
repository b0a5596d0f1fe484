// Writes a support file of a release folder as the launcher's worker does, on its own, for the
// test that cuts it after each of its steps (DUSK_CUT_AFTER_STEP=N ends it there as a kill
// would, with exit code 86) and looks at what the next one finds.
//   support_run ROOT FOLDER...    the folders best first, as the Desktop and Downloads are
// Prints the file's path, or the message that says why there is none; exits 0 when a file was
// made and 1 otherwise.
#include "shell/shell.h"
#include "shell/support_file.h"
#include <windows.h>
#include <cstdio>

static std::vector<std::wstring> g_folders;
static std::vector<std::wstring> given_folders() { return g_folders; }

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        fwprintf(stderr, L"support_run ROOT FOLDER...\n");
        return 2;
    }
    g_root = argv[1];
    g_ini = release_path(kLauncherIni);
    for (int i = 2; i < argc; i++) g_folders.push_back(argv[i]);
    g_support_folders = given_folders;
    std::wstring failed_in, path = write_support_file(support_input(), failed_in);
    wprintf(L"%ls\n", path.empty() ? support_result_text(path, failed_in).c_str() : path.c_str());
    fflush(stdout);
    return path.empty() ? 1 : 0;
}
