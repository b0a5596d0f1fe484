// The system's file-open dialog, answered by a second thread as a user would: a typed
// path and OK gives that path, Cancel gives nothing.
// ctest: desktop
#include "menu/file_dialog.h"
#include "menu/navigation.h"
#include "support.h"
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
