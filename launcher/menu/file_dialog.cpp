// The system's file-open dialog, for the package browser's "Other file" row.
#include "menu/file_dialog.h"
#include "shell/com.h"
#include "texts/texts.h"
#include <shobjidl.h>
#include "texts/texts.h"

std::wstring pick_file(HWND owner, const wchar_t* title, const wchar_t* filter_name, const wchar_t* filter_pattern)
{
    std::wstring result;
    Com<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(dialog.put()))))
        return result;
    COMDLG_FILTERSPEC types[] = {{filter_name, filter_pattern}, {tr(Text::all_files_filter).c_str(), L"*.*"}};
    dialog->SetFileTypes(2, types);
    dialog->SetFileTypeIndex(1);
    dialog->SetTitle(title);
    if (FAILED(dialog->Show(owner))) return result;
    Com<IShellItem> item;
    if (SUCCEEDED(dialog->GetResult(item.put()))) {
        PWSTR path = nullptr;
        if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
            result = path;
            CoTaskMemFree(path);
        }
    }
    return result;
}
