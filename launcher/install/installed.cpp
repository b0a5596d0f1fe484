// Where the built game is, and whether the game counts as installed: the built game is there
// and the installer's state file says the build step has run. Apart from the flow and the
// game's watcher, so its fuzz target reads only this.
#include "install/install.h"
#include "shell/shell.h"
#include "update/update.h"

std::wstring game_exe_path() { return release_path(kBuildFolder, kGameExe); }

bool game_installed()
{
    if (!file_exists(game_exe_path())) return false;
    return read_text(release_path(kGameFolder, kInstallState)).find(L"\"build\"") != std::wstring::npos;
}
