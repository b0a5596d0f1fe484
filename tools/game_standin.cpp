// DuskCellforge.exe as the launcher meets it: a top-level window of class cellforge_d3d12
// that opens the launcher's settings on F1 and ends on Esc, on WM_CLOSE, or when a file
// named DuskCellforge.quit appears beside it. At its start it writes the folder it was
// started in to DuskCellforge.cwd beside it (UTF-8, no line end).
//
// The launcher starts it with no arguments, so its window comes from, in this order:
// the command line "WIDTH HEIGHT [X Y]", the file DuskCellforge.window beside it holding
// the same numbers, or 1280 x 720 at the system's default place.
#include <windows.h>
#include <cstdio>
#include <cwchar>
#include <string>

static std::wstring g_dir;  // the folder of this executable

static std::wstring beside(const wchar_t* name) { return g_dir + L"\\" + name; }

static void record_working_folder()
{
    wchar_t cwd[MAX_PATH];
    DWORD n = GetCurrentDirectoryW(MAX_PATH, cwd);
    char utf8[4 * MAX_PATH];
    int len = WideCharToMultiByte(CP_UTF8, 0, cwd, (int)n, utf8, sizeof utf8, nullptr, nullptr);
    HANDLE f = CreateFileW(beside(L"DuskCellforge.cwd").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD wrote = 0;
    WriteFile(f, utf8, (DWORD)len, &wrote, nullptr);
    CloseHandle(f);
}

static std::string read_small_file(const std::wstring& path)
{
    std::string out;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return out;
    char buf[256];
    DWORD got = 0;
    if (ReadFile(f, buf, sizeof buf - 1, &got, nullptr)) out.assign(buf, got);
    CloseHandle(f);
    return out;
}

struct Placement {
    int w = 1280, h = 720;
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
};

static Placement read_placement(const wchar_t* command_line)
{
    Placement p;
    int w = 0, h = 0, x = 0, y = 0, n = 0;
    if (command_line && *command_line) {
        n = swscanf(command_line, L"%d %d %d %d", &w, &h, &x, &y);
    } else {
        std::string text = read_small_file(beside(L"DuskCellforge.window"));
        n = sscanf(text.c_str(), "%d %d %d %d", &w, &h, &x, &y);
    }
    if (n >= 2 && w > 0 && h > 0) {
        p.w = w;
        p.h = h;
    }
    if (n >= 4) {
        p.x = x;
        p.y = y;
    }
    return p;
}

// F1 in the real game starts the launcher of its release (the folder above build-mingw)
// with --settings.
static void open_launcher_settings()
{
    size_t cut = g_dir.find_last_of(L"\\/");
    std::wstring release = cut == std::wstring::npos ? g_dir : g_dir.substr(0, cut);
    std::wstring exe = release + L"\\DuskLauncher.exe";
    std::wstring command_line = L"\"" + exe + L"\" --settings";
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, release.c_str(), &si,
                       &pi)) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
}

static LRESULT CALLBACK game_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_KEYDOWN:
        if (wp == VK_F1) open_launcher_settings();
        if (wp == VK_ESCAPE) DestroyWindow(hwnd);
        return 0;
    case WM_TIMER:
        if (GetFileAttributesW(beside(L"DuskCellforge.quit").c_str()) != INVALID_FILE_ATTRIBUTES) DestroyWindow(hwnd);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR command_line, int)
{
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    wchar_t exe[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, exe, MAX_PATH);
    g_dir.assign(exe, n);
    size_t cut = g_dir.find_last_of(L"\\/");
    if (cut != std::wstring::npos) g_dir.resize(cut);
    record_working_folder();

    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = game_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = CreateSolidBrush(RGB(40, 110, 60));  // a green the launcher never draws
    wc.lpszClassName = L"cellforge_d3d12";
    RegisterClassExW(&wc);

    Placement p = read_placement(command_line);
    HWND hwnd = CreateWindowExW(0, L"cellforge_d3d12", L"DuskCellforge", WS_OVERLAPPEDWINDOW, p.x, p.y, p.w, p.h,
                                nullptr, nullptr, instance, nullptr);
    if (!hwnd) return 3;
    ShowWindow(hwnd, SW_SHOW);
    SetForegroundWindow(hwnd);
    SetTimer(hwnd, 1, 100, nullptr);

    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
