// Whether the game counts as installed: the built game is there and the installer's state
// file says the build step has run. Apart from the flow, so its fuzz target reads only this.
#include "install/install.h"
#include "shell/shell.h"
#include "update/update.h"

bool game_installed()
{
    if (!file_exists(g_root + L"\\build-mingw\\DuskCellforge.exe")) return false;
    return read_text(g_root + L"\\game\\install_state.json").find(L"\"build\"") != std::wstring::npos;
}
