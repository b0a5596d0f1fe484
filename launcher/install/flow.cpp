// The install flow (placeholder until installation lands).
#include "install/install.h"
#include "menu/navigation.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "update/update.h"

bool game_installed()
{
    if (!file_exists(g_root + L"\\build-mingw\\DuskCellforge.exe")) return false;
    return read_text(g_root + L"\\game\\install_state.json").find(L"\"build\"") != std::wstring::npos;
}

void choose_package() {}
void do_install() { message(L"Installation", L"Installing arrives with the installer."); }
void add_dlc() { message(L"Add DLC", L"Adding DLC arrives with the installer."); }
void poll_install() {}
std::wstring package_value_text()
{
    std::wstring pkg = read_package_path();
    return pkg.empty() ? L"Choose your PSN package (.pkg)" : base_name(pkg);
}
std::wstring install_value_text()
{
    return game_installed() ? L"Installed. Choose to build it again from your package"
                            : L"Builds the game on this PC: about 15 to 30 minutes, once";
}
void install_action() { do_install(); }
std::wstring failure_text(uint32_t, const std::wstring&) { return {}; }
void draw_install_panel() {}
