// Helpers for the unit tests: throwaway folders on the real file system, files in them,
// and pointing the launcher's game folder at one.
#pragma once
#include <string>

// A fresh folder under the temp folder, removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::wstring& path() const { return path_; }
    std::wstring operator/(const std::wstring& rel) const { return path_ + L"\\" + rel; }

private:
    std::wstring path_;
};

// Writes bytes to a file, making the folders on its way.
void write_file(const std::wstring& path, const std::string& bytes);
std::string read_file(const std::wstring& path);
void make_dirs(const std::wstring& path);
void remove_tree(const std::wstring& path);
// g_root = dir, g_ini = dir\launcher.ini
void use_root(const std::wstring& dir);
// A folder of the build tree (DUSK_BUILD) as a Windows path, e.g. L"tools".
std::wstring build_dir();
std::string narrow(const std::wstring& w);
