// Paths: joining and splitting them, existence checks and the game folder search.
#include "shell/shell.h"

// Builds and splits paths as plain strings; the disk is asked only by the two existence checks
// and, through them, by the folder search. release_path joins onto g_root, so g_root has to be set
// from find_game_root's result before release_path is used. Both separators count when splitting,
// but joining puts in a backslash.
static size_t last_separator(const std::wstring& path) { return path.find_last_of(L"\\/"); }

std::wstring parent_dir(const std::wstring& path)
{
    size_t at = last_separator(path);
    return at == std::wstring::npos ? path : path.substr(0, at);
}

std::wstring base_name(const std::wstring& path)
{
    size_t at = last_separator(path);
    return at == std::wstring::npos ? path : path.substr(at + 1);
}

std::wstring join_path(const std::wstring& a, const std::wstring& b) { return a + L"\\" + b; }

std::wstring release_path(const wchar_t* name, const wchar_t* inner)
{
    std::wstring path = join_path(g_root, name);
    return inner ? join_path(path, inner) : path;
}

std::wstring installer_script(const std::wstring& folder)
{
    return join_path(join_path(folder, kToolsFolder), kInstallerScript);
}

bool file_exists(const std::wstring& path)
{
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool dir_exists(const std::wstring& path)
{
    DWORD a = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all its bits set, the directory bit among them, so without the
    // first test a missing path would pass as a directory.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring exe_path()
{
    wchar_t buf[260] = {};
    GetModuleFileNameW(nullptr, buf, 260);
    return buf;
}

std::wstring find_game_root(const std::wstring& exe)
{
    std::wstring own = parent_dir(exe);
    std::wstring candidate = own;
    // From C:\a\b\c\x.exe this tries C:\a\b\c, C:\a\b and C:\a. Near a drive's top parent_dir
    // returns its input unchanged, so the same folder is merely tried again.
    for (int tries = 0; tries < 3; tries++) {
        if (!candidate.empty() && file_exists(installer_script(candidate))) return candidate;
        candidate = parent_dir(candidate);
    }
    return own;
}
