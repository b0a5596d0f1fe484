// The system's file-open dialog, for the package browser's "Other file" row.
#include "menu/file_dialog.h"
#include <shobjidl.h>

std::wstring pick_file(HWND owner, const wchar_t* title, const wchar_t* filter_name, const wchar_t* filter_pattern)
{
    std::wstring result;
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog))))
        return result;
    COMDLG_FILTERSPEC types[] = {{filter_name, filter_pattern}, {L"All files", L"*.*"}};
    dialog->SetFileTypes(2, types);
    dialog->SetFileTypeIndex(1);
    dialog->SetTitle(title);
    if (FAILED(dialog->Show(owner))) {
        dialog->Release();
        return result;
    }
    IShellItem* item = nullptr;
    if (SUCCEEDED(dialog->GetResult(&item))) {
        PWSTR path = nullptr;
        if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
            result = path;
            CoTaskMemFree(path);
        }
        item->Release();
    }
    dialog->Release();
    return result;
}
