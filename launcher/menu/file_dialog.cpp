// The system's file-open dialog, for the package browser's "Other file" row.
#include "menu/file_dialog.h"
#include "shell/com.h"
#include "shell/log.h"
#include <shobjidl.h>
#include "texts/texts.h"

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
    hr = dialog->Show(owner);
    if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) log_line(L"file dialog: cancelled");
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
