// A package path in any script, in a release folder whose own path is in any script: chosen
// in the real file-open dialog, stored in launcher.ini, read back for the Game package item,
// and handed whole to the installer (the project's interpreter stand-in) by Install.
// ctest: desktop
#include "install/install.h"
#include "install/package_search.h"
#include "menu/navigation.h"
#include "menu/package_browser.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support.h"
#include <gtest/gtest.h>
#include <objbase.h>
#include <thread>
#include <vector>

static const wchar_t* kPickerTitle = L"Choose the game's PSN package (.pkg)";

// The user types the path into the dialog and presses OK.
static std::thread answer_picker(const std::wstring& path)
{
    return std::thread([path] {
        HWND d = nullptr;
        for (int i = 0; i < 2400 && !(d = FindWindowW(nullptr, kPickerTitle)); i++) Sleep(50);
        // a loaded machine may fill the dialog late: type and press OK until it closes
        for (int i = 0; i < 240 && d && IsWindow(d); i++) {
            Sleep(300);
            type_into_dialog(d, path);
            PostMessageW(d, WM_COMMAND, IDOK, 0);
        }
    });
}

static std::wstring g_package_folder;

// The browser finds the package where it lies, so both its row and the dialog behind
// "Other location…" carry the path
static std::vector<SearchRoot> package_folder(const std::wstring&) { return {{g_package_folder, 0}}; }

TEST(package_path, cyrillic_japanese_and_an_emoji_survive_choosing_storing_reading_and_install)
{
    reset_launcher_state();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    TempDir base;
    // the release folder's own path and the package's, each with all three
    const std::wstring release = base / L"\u0418\u0433\u0440\u0430 \u30b2\u30fc\u30e0 \U0001F3AE";
    const std::wstring pkg = base / L"\u0417\u0430\u0433\u0440\u0443\u0437\u043a\u0438 \u30c0\u30a6\u30f3 \U0001F600"
                                    L"\\\u0421\u0443\u043c\u0440\u0430\u043a \u5915\u66ae\u308c \U0001F319.pkg";
    ASSERT_TRUE(make_release(release, "exit 0\n"));
    write_file(pkg, "PKG");

    g_package_folder = parent_dir(pkg);
    g_search_roots = package_folder;
    // first through the system dialog behind the browser's last row
    choose_package();
    let_package_search_end();
    ASSERT_EQ(g_browser.rows.size(), 1u);
    EXPECT_EQ(g_browser.rows[0].path, pkg);
    on_key(Key::Down);
    std::thread user = answer_picker(pkg);
    on_key(Key::Select);
    user.join();
    EXPECT_EQ(read_package_path(), pkg);
    write_package_path(L"");
    // then as the row the browser found
    choose_package();
    let_package_search_end();
    on_key(Key::Select);
    EXPECT_EQ(g_mode, Mode::Menu);
    EXPECT_EQ(read_package_path(), pkg);
    EXPECT_EQ(package_value_text(), base_name(pkg));
    EXPECT_EQ(read_file(release + L"\\launcher.ini").substr(0, 2), "\xFF\xFE");

    do_install();
    ASSERT_EQ(g_mode, Mode::Installing) << "Install found the chosen package: " << narrow(g_msg_title);
    ASSERT_EQ(wait_for_install_end(), 0u);
    poll_install();

    std::vector<std::string> args = lines_of(read_file(release + L"\\python\\args.txt"));
    ASSERT_EQ(args.size(), 5u);  // the raw command line, then one token a line
    EXPECT_EQ(args[1], narrow(release + L"\\python\\python.exe"));
    EXPECT_EQ(args[2], "-u");
    EXPECT_EQ(args[3], narrow(release + L"\\tools\\install.py"));
    EXPECT_EQ(args[4], "--pkg=" + narrow(pkg));
}
