// The system's file-open dialog, answered by a second thread as a user would: a typed
// path and OK gives that path, Cancel gives nothing, and the controller's B closes it.
// ctest: desktop
#include "menu/file_dialog.h"
#include "menu/catalogue.h"
#include "menu/model.h"
#include "menu/navigation.h"
#include "shell/gamepad.h"
#include "shell/shell.h"
#include "support.h"
#include <atomic>
#include <gtest/gtest.h>
#include <objbase.h>
#include <thread>

static const wchar_t* kTitle = L"Choose a test package";

static HWND wait_for_dialog()
{
    for (int i = 0; i < 600; i++) {
        if (HWND d = FindWindowW(nullptr, kTitle)) return d;
        Sleep(50);
    }
    return nullptr;
}

// Answers the dialog from another thread: types the path and presses OK, or cancels.
static std::thread answer(const std::wstring& path)
{
    return std::thread([path] {
        HWND d = wait_for_dialog();
        if (!d) return;
        Sleep(300);  // let it finish filling itself
        if (path.empty()) {
            PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
        } else {
            type_into_dialog(d, path);
            PostMessageW(d, WM_COMMAND, IDOK, 0);
        }
    });
}

TEST(pick_file, a_chosen_file_comes_back_as_its_full_path_and_cancel_gives_nothing)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    TempDir dir;
    std::wstring pkg = dir / L"Duskmarrow (USA).pkg";
    write_file(pkg, "PKG");

    std::thread user = answer(pkg);
    std::wstring chosen = pick_file(nullptr, kTitle, L"PS3 package (*.pkg)", L"*.pkg");
    user.join();
    EXPECT_EQ(_wcsicmp(chosen.c_str(), pkg.c_str()), 0) << narrow(chosen);

    user = answer(L"");
    EXPECT_EQ(pick_file(nullptr, kTitle, L"PS3 package (*.pkg)", L"*.pkg"), L"");
    user.join();
    CoUninitialize();
}

// The controller holds B from the moment the dialog shows.
static std::atomic<bool> g_b_held{false};
static DWORD WINAPI b_once_the_dialog_shows(DWORD user, XINPUT_STATE* state)
{
    if (user != 0) return ERROR_DEVICE_NOT_CONNECTED;
    state->Gamepad = {};
    if (g_b_held) state->Gamepad.wButtons = kPadB;
    return ERROR_SUCCESS;
}

TEST(pick_file, b_on_the_controller_closes_the_dialog_and_is_not_also_a_back_in_the_menu)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    TempDir dir;
    start_menu_in(dir.path());
    prepare_window_and_drawing();
    g_hwnd = create_main_window(GetModuleHandleW(nullptr));
    ShowWindow(g_hwnd, SW_SHOW);
    SetForegroundWindow(g_hwnd);
    g_xget = b_once_the_dialog_shows;
    g_b_held = false;
    read_pad_presses();  // nothing held before
    bool had_to_cancel = false;
    std::thread user([&had_to_cancel] {
        HWND d = wait_for_dialog();
        if (!d) return;
        Sleep(300);
        g_b_held = true;  // and held on until the test lets go
        for (int i = 0; i < 300 && IsWindow(d); i++) Sleep(50);
        if (IsWindow(d)) {
            had_to_cancel = true;  // B did nothing: the test ends rather than waits for ever
            PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
        }
    });
    std::wstring chosen = pick_file(g_hwnd, kTitle, L"PS3 package (*.pkg)", L"*.pkg");
    user.join();
    EXPECT_FALSE(had_to_cancel) << "B closed the dialog";
    EXPECT_EQ(chosen, L"");

    // the menu on its second item: a Back there would go to the first
    const int32_t system = category_index(L"System");
    g_cat = system;
    g_cats[system].sel = 2;
    poll_pad();
    EXPECT_EQ(g_cats[system].sel, 2) << "the B that closed the dialog was taken once";
    g_b_held = false;
    poll_pad();
    g_b_held = true;
    poll_pad();
    EXPECT_EQ(g_cats[system].sel, 0) << "a new press of B is a Back again";
    DestroyWindow(g_hwnd);
    g_hwnd = nullptr;
    g_xget = nullptr;
    CoUninitialize();
}
