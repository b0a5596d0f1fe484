// The installer runner (placeholder until installation lands).
#include "install/install.h"
#include "shell/shell.h"

HANDLE g_job = nullptr;
bool g_installing_dlc = false;

std::wstring quote(const std::wstring& s) { return L"\"" + s + L"\""; }

std::wstring widen(const std::string& s)
{
    if (s.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), nullptr, 0);
    std::wstring w(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), w.data(), n);
    return w;
}

bool start_install(const std::wstring&, std::wstring& error, const std::wstring&)
{
    error = L"Could not start the installer.";
    return false;
}

void stop_installer()
{
    if (g_job) TerminateJobObject(g_job, 1);
}

bool installer_running()
{
    std::lock_guard<std::mutex> lock(g_inst.mutex);
    return g_inst.running;
}
