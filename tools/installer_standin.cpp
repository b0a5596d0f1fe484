// Plays the installer's interpreter for tests and the sample release: placed as
// python\python.exe, it reads scenario.txt beside itself and acts it out line by line.
// It records the command line it got in args.txt beside itself (the raw line, then one
// token a line) and its process id in standin.pid. It is built twice: as a console program
// (build/tools/python.exe) and as a GUI-subsystem one (build/tools/gui/python.exe), which
// under Wine has no console holding its output open.
//
// Scenario instructions, one a line ('#' starts a comment):
//   say TEXT         TEXT and LF                crlf TEXT     TEXT and CR LF
//   part TEXT        TEXT alone, in its own write (a read may end there)
//   hex 61 0d 0a     raw bytes, in one write
//   long N [C]       one line of N bytes of C (default x), written in 64 KiB pieces, then LF
//   flood N TEXT     N lines of TEXT, as fast as the output takes them
//   junk N           N bytes of pseudo-random binary, line feeds included
//   ramp S TOTAL     @progress lines from 0 to TOTAL over S seconds, two a second
//   sleep MS         wait
//   child MS         start a copy that holds the output open for MS ms after this one
//                    ends (its pid goes to child.pid beside this exe)
//   close            close its output and error (the launcher's pipe) and go on; what is
//                    written after it goes nowhere
//   install          write game\install_state.json and build-mingw\DuskCellforge.exe
//                    under the working folder (a copy of game.exe beside this exe, or
//                    of this exe)
//   exit CODE        end with CODE (unsigned 32-bit); the end of the scenario is exit 0
#include <windows.h>
#include <shellapi.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static HANDLE g_out;

static std::wstring here()
{
    wchar_t buf[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
    std::wstring path(buf, n);
    return path.substr(0, path.find_last_of(L"\\/"));
}

static std::string utf8(const std::wstring& w)
{
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), (int)w.size(), nullptr, 0, nullptr, nullptr);
    std::string s(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), (int)w.size(), s.data(), n, nullptr, nullptr);
    return s;
}

static std::string read_all(const std::wstring& path)
{
    std::string out;
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return out;
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
    CloseHandle(f);
    return out;
}

static void write_all_to(const std::wstring& path, const std::string& data)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD wrote = 0;
    WriteFile(f, data.data(), (DWORD)data.size(), &wrote, nullptr);
    CloseHandle(f);
}

static void out(const std::string& s)
{
    DWORD wrote = 0;
    if (!s.empty()) WriteFile(g_out, s.data(), (DWORD)s.size(), &wrote, nullptr);
}

// big outputs go in 64 KiB writes, as a buffered program's would
struct Buffered {
    std::string buf;
    void add(const std::string& s)
    {
        buf += s;
        if (buf.size() >= 65536) flush();
    }
    void flush()
    {
        out(buf);
        buf.clear();
    }
};

static void record_command_line()
{
    std::string text = utf8(GetCommandLineW()) + "\n";
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 0; i < argc; i++) text += utf8(argv[i]) + "\n";
    LocalFree(argv);
    write_all_to(here() + L"\\args.txt", text);
    write_all_to(here() + L"\\standin.pid", std::to_string(GetCurrentProcessId()) + "\n");
}

static void start_child(const std::string& ms)
{
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring cmd = L"\"" + std::wstring(self) + L"\" --child " + std::wstring(ms.begin(), ms.end());
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = g_out;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi = {};
    std::vector<wchar_t> line(cmd.begin(), cmd.end());
    line.push_back(0);
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
}

static int child_main(int ms)
{
    write_all_to(here() + L"\\child.pid", std::to_string(GetCurrentProcessId()) + "\n");
    Sleep((DWORD)ms);
    out("child done\n");
    return 0;
}

static void install_game()
{
    CreateDirectoryW(L"game", nullptr);
    CreateDirectoryW(L"build-mingw", nullptr);
    write_all_to(L"game\\install_state.json", "{\"done\": [\"extract\", \"firmware\", \"build\"]}\n");
    std::wstring game = here() + L"\\game.exe";
    if (GetFileAttributesW(game.c_str()) == INVALID_FILE_ATTRIBUTES) {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        game = self;
    }
    CopyFileW(game.c_str(), L"build-mingw\\DuskCellforge.exe", FALSE);
}

static void ramp(double seconds, double total)
{
    int ticks = (int)(seconds * 2);
    if (ticks < 1) ticks = 1;
    char buf[128];
    for (int i = 0; i <= ticks; i++) {
        snprintf(buf, sizeof buf, "@progress %.0f %.0f\n", total * i / ticks, total);
        out(buf);
        if (i < ticks) Sleep(500);
    }
}

static uint32_t play(const std::string& scenario)
{
    size_t at = 0;
    uint32_t junk_seed = 12345;
    while (at < scenario.size()) {
        size_t end = scenario.find('\n', at);
        if (end == std::string::npos) end = scenario.size();
        std::string line = scenario.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        size_t sp = line.find(' ');
        std::string op = line.substr(0, sp);
        std::string arg = sp == std::string::npos ? "" : line.substr(sp + 1);
        if (op == "say") {
            out(arg + "\n");
        } else if (op == "crlf") {
            out(arg + "\r\n");
        } else if (op == "part") {
            out(arg);
        } else if (op == "hex") {
            std::string bytes;
            char* p = &arg[0];
            while (*p) {
                char* next = nullptr;
                long v = strtol(p, &next, 16);
                if (next == p) break;
                bytes += (char)v;
                p = next;
            }
            out(bytes);
        } else if (op == "long") {
            char* next = nullptr;
            unsigned long long n = strtoull(arg.c_str(), &next, 10);
            char c = (next && *next == ' ' && next[1]) ? next[1] : 'x';
            std::string piece(65536, c);
            for (; n >= piece.size(); n -= piece.size()) out(piece);
            out(std::string((size_t)n, c) + "\n");
        } else if (op == "flood") {
            char* next = nullptr;
            unsigned long long n = strtoull(arg.c_str(), &next, 10);
            std::string text = (next && *next == ' ') ? std::string(next + 1) + "\n" : std::string("\n");
            Buffered b;
            for (unsigned long long i = 0; i < n; i++) b.add(text);
            b.flush();
        } else if (op == "junk") {
            unsigned long long n = strtoull(arg.c_str(), nullptr, 10);
            Buffered b;
            std::string piece;
            for (unsigned long long i = 0; i < n; i++) {
                junk_seed = junk_seed * 1103515245u + 12345u;
                piece += (char)(junk_seed >> 16);
                if (piece.size() == 4096) {
                    b.add(piece);
                    piece.clear();
                }
            }
            b.add(piece);
            b.flush();
        } else if (op == "ramp") {
            double s = 0, total = 0;
            sscanf(arg.c_str(), "%lf %lf", &s, &total);
            ramp(s, total);
        } else if (op == "sleep") {
            Sleep((DWORD)strtoul(arg.c_str(), nullptr, 10));
        } else if (op == "child") {
            start_child(arg);
        } else if (op == "close") {
            HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
            if (err != g_out) CloseHandle(err);
            CloseHandle(g_out);
            g_out = INVALID_HANDLE_VALUE;
            SetStdHandle(STD_OUTPUT_HANDLE, INVALID_HANDLE_VALUE);
            SetStdHandle(STD_ERROR_HANDLE, INVALID_HANDLE_VALUE);
        } else if (op == "install") {
            install_game();
        } else if (op == "exit") {
            return (uint32_t)strtoull(arg.c_str(), nullptr, 10);
        }
    }
    return 0;
}

int wmain(int argc, wchar_t** argv)
{
    g_out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (argc == 3 && wcscmp(argv[1], L"--child") == 0) return child_main(_wtoi(argv[2]));
    record_command_line();
    return (int)play(read_all(here() + L"\\scenario.txt"));
}
