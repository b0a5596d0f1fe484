// The launcher's global containers, defined in one place so that they are built in this
// order and destroyed in the reverse order at exit, whatever the link order of the files.
#include "shell/shell.h"
#include "install/install.h"
#include "menu/model.h"
#include "menu/navigation.h"
#include "settings/settings.h"
#include "update/update.h"

std::wstring g_root;
std::wstring g_ini;
InstallRecord g_inst;
std::vector<Category> g_cats;
std::wstring g_msg_title;
std::wstring g_msg_text;
std::function<void()> g_confirm_yes;
std::vector<Setting> g_settings;
std::vector<HitBox> g_hits;
UpdateState g_upd;
