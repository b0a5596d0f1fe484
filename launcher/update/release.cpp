// The release check (placeholder until updates land), and the installed version.
#include "update/update.h"
#include "menu/navigation.h"
#include "shell/shell.h"

std::wstring read_text(const std::wstring& path)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return {};
    unsigned char buf[4096];
    DWORD got = 0;
    ReadFile(f, buf, sizeof buf, &got, nullptr);
    CloseHandle(f);
    return std::wstring(buf, buf + got);  // each byte one code unit
}

std::wstring version_text()
{
    std::wstring v = read_text(g_root + L"\\version.txt");
    while (!v.empty() && (v.back() == L' ' || v.back() == L'\r' || v.back() == L'\n')) v.pop_back();
    return v.empty() ? v : L"v" + v;
}

int32_t version_number(const std::wstring&) { return 0; }
std::string json_str(const std::string&, const std::string&, size_t, size_t*) { return {}; }
void check_for_updates() { message(L"Update", L"Updates arrive with the updater."); }
std::wstring check_value_text() { return L"Installed: " + version_text() + L". Your saves, settings and DLC are kept."; }
void update_fail(const std::wstring&) {}
void poll_update() {}
void apply_update() {}
bool update_running() { return false; }
std::string http_get(const std::wstring&, const std::wstring&, std::wstring&, const std::wstring&, bool) { return {}; }
void draw_update_panel() {}

