// The support file: where it goes, the worker that writes it and what the player is told (what
// goes in is shell/support_contents.cpp). The zip is written under a side name, flushed, and
// only then renamed, so no file ever has the final name before it is whole; a side file a kill
// left is removed by the next support file.
#include "shell/support_file.h"
#include "menu/navigation.h"
#include "shell/log.h"
#include "shell/shell.h"
#include "texts/texts.h"
#include "update/moves.h"
#include <shlobj.h>
#include <cstdio>

static const wchar_t* const kSideSuffix = L".partial";
static const wchar_t* const kNamePattern = L"DuskLauncher-support-*.zip";

// --- where it goes ---

std::vector<std::wstring> known_support_folders()
{
    std::vector<std::wstring> folders;
    for (const KNOWNFOLDERID* id : {&FOLDERID_Desktop, &FOLDERID_Downloads}) {
        PWSTR path = nullptr;
        HRESULT hr = SHGetKnownFolderPath(*id, KF_FLAG_DEFAULT, nullptr, &path);
        if (SUCCEEDED(hr) && path) folders.push_back(path);
        else
            log_hresult(std::wstring(L"support file: no ") + (id == &FOLDERID_Desktop ? L"Desktop" : L"Downloads") +
                            L" folder",
                        hr);
        CoTaskMemFree(path);
    }
    return folders;
}

std::wstring support_file_name(const SYSTEMTIME& when, int n)
{
    wchar_t name[96];
    swprintf(name, 96, L"DuskLauncher-support-%04u-%02u-%02u_%02u%02u%02u", when.wYear, when.wMonth, when.wDay,
             when.wHour, when.wMinute, when.wSecond);
    return std::wstring(name) + (n > 1 ? L"-" + std::to_wstring(n) : std::wstring()) + L".zip";
}

// Side files a kill left in a folder, of any earlier support file.
static void remove_side_files(const std::wstring& folder)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(join_path(folder, std::wstring(kNamePattern) + kSideSuffix).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring side = join_path(folder, fd.cFileName);
        if (DeleteFileW(side.c_str())) log_line(L"support file: removed " + side + L", left by one cut short");
    } while (FindNextFileW(h, &fd));
    FindClose(h);
}

// The file in one folder; false, with nothing left behind, when the folder refuses it.
static bool write_into(const std::wstring& folder, const SupportInput& in, std::wstring& path)
{
    remove_side_files(folder);
    for (int n = 1; n < 100; n++) {
        path = join_path(folder, support_file_name(in.when, n));
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) break;
    }
    std::wstring side = path + kSideSuffix;
    HANDLE f = CreateFileW(side.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        log_error(L"support file: " + folder + L" refuses " + side, GetLastError());
        return false;
    }
    step_taken(side);
    bool ok = write_support_zip(f, side, in);
    DWORD code = ok ? 0 : GetLastError();
    CloseHandle(f);
    // no replacing: a file of that name made meanwhile is not ours to overwrite
    if (ok && !MoveFileExW(side.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
        code = GetLastError();
        ok = false;
    }
    if (!ok) {
        log_error(L"support file: could not write " + side, code);
        DeleteFileW(side.c_str());
        return false;
    }
    step_taken(path);
    return true;
}

std::wstring write_support_file(const SupportInput& in, std::wstring& failed_in)
{
    failed_in.clear();
    for (const std::wstring& folder : in.folders) {
        if (!dir_exists(folder)) continue;
        if (failed_in.empty()) failed_in = folder;  // the one the player looks in
        std::wstring path;
        if (write_into(folder, in, path)) {
            failed_in.clear();
            return path;
        }
    }
    return {};
}

std::wstring support_result_text(const std::wstring& path, const std::wstring& failed_in)
{
    if (!path.empty()) return tr(Text::support_file_saved_text, {{L"path", path}});
    if (!failed_in.empty()) return tr(Text::support_file_failed_text, {{L"folder", failed_in}});
    return tr(Text::support_file_no_folder_text);
}

// --- the worker ---

static void support_worker(SupportInput in)
{
    flush_log(2000);  // so that launcher.log holds everything up to the choice of the item
    std::wstring failed_in, path = write_support_file(in, failed_in);
    if (!path.empty()) log_line(L"support file: saved as " + path);
    else
        log_line(L"support file: not written" +
                 (failed_in.empty() ? L"; no Desktop or Downloads folder" : L" in " + failed_in));
    std::lock_guard<std::mutex> lock(g_support.mutex);
    g_support.path = path;
    g_support.folder = failed_in;
    g_support.running = false;
    g_support.finished = true;
    g_support.wake.notify_all();
}

void make_support_file()
{
    {
        std::lock_guard<std::mutex> lock(g_support.mutex);
        if (g_support.running) {
            log_line(L"support file: one is being written already");
            return;
        }
        g_support.running = true;
        g_support.finished = false;
    }
    SupportInput in = support_input();
    log_line(L"support file: writing one for " + in.root);
    start_worker([in = std::move(in)]() mutable { support_worker(std::move(in)); });
}

void poll_support_file()
{
    std::wstring path, folder;
    {
        std::lock_guard<std::mutex> lock(g_support.mutex);
        if (!g_support.finished) return;
        g_support.finished = false;
        path = g_support.path;
        folder = g_support.folder;
    }
    message(tr(Text::support_file_title), support_result_text(path, folder));
}

bool wait_for_support_file(uint32_t ms)
{
    std::unique_lock<std::mutex> lock(g_support.mutex);
    return g_support.wake.wait_for(lock, std::chrono::milliseconds(ms), [] { return !g_support.running; });
}

std::wstring support_value_text()
{
    std::lock_guard<std::mutex> lock(g_support.mutex);
    return tr(g_support.running ? Text::support_file_writing : Text::support_file_value);
}
