// The system's file-open dialog, for the package browser's "Other location…" row. Its modal
// loop runs on the launcher's thread, so the main loop and its controller poll wait for it; a
// timer of the owner window, which that loop still serves, reads the controller meanwhile,
// and B closes the dialog.
#include "menu/file_dialog.h"
#include "shell/com.h"
#include "shell/gamepad.h"
#include "shell/log.h"
#include "texts/texts.h"
#include <shobjidl.h>

constexpr UINT_PTR kPadTimer = 0xD05C;
constexpr UINT kPadTimerMs = 30;

static void CALLBACK read_pad_over_dialog(HWND, UINT, UINT_PTR, DWORD)
{
    uint16_t pressed = read_pad_presses();
    if (!(pressed & kPadB) || !g_file_dialog) return;
    // a B pressed while another program is in front is that program's
    DWORD pid = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &pid);
    if (pid != GetCurrentProcessId()) return;
    g_file_dialog->Close(E_ABORT);
}

std::wstring pick_file(HWND owner, const wchar_t* title, const wchar_t* filter_name, const wchar_t* filter_pattern)
{
    std::wstring result;
    Com<IFileOpenDialog> dialog;
    HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.put()));
    if (FAILED(hr)) {
        log_hresult(L"file dialog: could not be made", hr);
        return result;
    }
    COMDLG_FILTERSPEC types[] = {{filter_name, filter_pattern}, {tr(Text::all_files_filter).c_str(), L"*.*"}};
    dialog->SetFileTypes(2, types);
    dialog->SetFileTypeIndex(1);
    dialog->SetTitle(title);
    g_file_dialog = dialog.get();
    UINT_PTR timer = SetTimer(owner, kPadTimer, kPadTimerMs, read_pad_over_dialog);
    hr = dialog->Show(owner);
    if (timer) KillTimer(owner, timer);
    g_file_dialog = nullptr;
    if (hr == E_ABORT) log_line(L"file dialog: closed by the controller's B");
    else if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) log_line(L"file dialog: cancelled");
    else if (FAILED(hr)) log_hresult(L"file dialog: could not be shown", hr);
    if (FAILED(hr)) return result;
    Com<IShellItem> item;
    if (SUCCEEDED(hr = dialog->GetResult(item.put()))) {
        PWSTR path = nullptr;
        if (SUCCEEDED(hr = item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
            result = path;
            CoTaskMemFree(path);
        }
    }
    if (FAILED(hr)) log_hresult(L"file dialog: the chosen item has no file-system path", hr);
    else log_line(L"file dialog: chose " + result);
    return result;
}
