// Test helpers over the real file system and the launcher's globals.
#include "support.h"
#include "game/game.h"
#include "install/install.h"
#include "install/package_search.h"
#include "menu/catalogue.h"
#include "menu/model.h"
#include "menu/mouse.h"
#include "menu/navigation.h"
#include "menu/package_browser.h"
#include "menu/backup_list.h"
#include "render/render.h"
#include "settings/settings.h"
#include "shell/foreground.h"
#include "shell/gamepad.h"
#include "shell/idle.h"
#include "shell/shell.h"
#include "shell/support_file.h"
#include "texts/texts.h"
#include "update/apply.h"
#include "update/moves.h"
#include "update/download.h"
#include "update/update.h"
#include "update/trust.h"
#include "update/sha256.h"
#include <bcrypt.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <atomic>

// Gives the unit tests real folders and files, a launcher whose globals are back at their
// defaults, and ways to drive its window, menu, installer and child programs. A test usually
// starts with reset_launcher_state, points the launcher at a TempDir with use_root and only then
// builds settings and menu or replaces a seam, because the reset undoes all of that. Work on other
// threads is awaited by polling with an upper limit. Lookups that fail mostly report a test
// failure and return a harmless value, so that the test runs to its end. This counter keeps the
// folder names of one process apart.
static std::atomic<int> g_temp_count{0};

TempDir::TempDir()
{
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    // The process id separates test programs that run at the same time, and the counter separates
    // folders made within one clock tick.
    path_ = std::wstring(base) + L"dusk-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(++g_temp_count);
    make_dirs(path_);
}

// Whatever is still held open at this point stays on the disk, so logs and handles in the folder
// must be closed first.
TempDir::~TempDir() { remove_tree(path_); }

void make_dirs(const std::wstring& path)
{
    // The search starts at index 3 to step over a drive root such as C:\. For C:\a\b it finds the
    // separator at 4 and creates C:\a, and the last call creates C:\a\b. Folders that exist
    // already make the call fail, which is ignored.
    for (size_t at = path.find_first_of(L"\\/", 3); at != std::wstring::npos; at = path.find_first_of(L"\\/", at + 1))
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryW(path.c_str(), nullptr);
}

// Creates missing parent folders and replaces the whole content of an existing file.
void write_file(const std::wstring& path, const std::string& bytes)
{
    make_dirs(parent_dir(path));
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD wrote = 0;
    WriteFile(f, bytes.data(), (DWORD)bytes.size(), &wrote, nullptr);
    CloseHandle(f);
}

std::string read_file(const std::wstring& path)
{
    std::string out;
    // Sharing for writing lets a file be read while its writer has it open, as with a log in use.
    // A missing file reads as an empty string, which callers that poll rely on.
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return out;
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
    CloseHandle(f);
    return out;
}

void remove_tree(const std::wstring& path)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring full = path + L"\\" + name;
            // DeleteFileW refuses read-only files, so the attribute is cleared first. The tests
            // below still use the attributes from fd, which were read before this change.
            SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            // A link to a folder is a reparse point: it is removed as a link and not entered, or
            // the files of its target would be deleted as well.
            if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                remove_tree(full);
            else if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryW(full.c_str());
            else DeleteFileW(full.c_str());
        } while (FindNextFileW(h, &fd));
        // The search handle keeps the folder in use, so it is closed before the folder itself is
        // removed.
        FindClose(h);
    }
    RemoveDirectoryW(path.c_str());
}

// Makes a symbolic link with the system call on Windows and with ln under Wine, told apart by
// whether kernel32 exports wine_get_unix_file_name. True under Wine means that the link has been
// seen, not just that ln was started.
bool make_link(const std::wstring& link, const std::wstring& target, bool folder)
{
    typedef char*(CDECL * UnixPathFn)(const wchar_t*);
    auto unix_path = reinterpret_cast<UnixPathFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    make_dirs(parent_dir(link));
    if (!unix_path) {
        // Windows needs to be told when the target is a folder, and the second flag allows the
        // link without administrator rights where developer mode is on.
        DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
        return CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) != FALSE;
    }
    char* t = unix_path(target.c_str());
    char* l = unix_path(link.c_str());
    bool made = false;
    // The paths are widened byte by byte, which is right for ASCII only, so links belong in
    // folders with plain names.
    if (t && l) {
        // Wine hands a Linux program its command line split at spaces, quotes and all
        std::wstring cmd = L"Z:\\bin\\ln -s " + std::wstring(t, t + strlen(t)) + L" " + std::wstring(l, l + strlen(l));
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi = {};
        if (CreateProcessW(L"Z:\\bin\\ln", cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            WaitForSingleObject(pi.hProcess, 30000);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
            made = true;
        }
    }
    // The converted paths come from the process heap, so they are freed there and not with free or
    // delete.
    if (t) HeapFree(GetProcessHeap(), 0, t);
    if (l) HeapFree(GetProcessHeap(), 0, l);
    // Wine does not wait for a Linux program's end: the link shows up when ln is done
    for (int i = 0; made && i < 100; i++) {
        // 100 looks 50 ms apart give ln about 5 s.
        if (GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
        Sleep(50);
    }
    return false;
}

void set_written(const std::wstring& path, uint64_t when)
{
    HANDLE f = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // The time counts steps of 100 ns and is split into halves: 0x100000002 gives a low part of 2
    // and a high part of 1.
    FILETIME ft = {(DWORD)when, (DWORD)(when >> 32)};
    SetFileTime(f, nullptr, nullptr, &ft);
    CloseHandle(f);
}

// Only sets the two paths and creates nothing. It must follow reset_launcher_state, which empties
// both.
void use_root(const std::wstring& dir)
{
    g_root = dir;
    g_ini = dir + L"\\launcher.ini";
}

static void list_files(const std::wstring& dir, const std::wstring& rel, std::vector<std::wstring>& out)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..") continue;
        // rel is the path from the starting folder: file c in folder b below a is reported as
        // a\b\c.
        std::wstring r = rel.empty() ? name : rel + L"\\" + name;
        // Folders are entered but not listed, so an empty folder leaves no trace in the result.
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) list_files(dir + L"\\" + name, r, out);
        else out.push_back(r);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
}

std::vector<std::wstring> files_below(const std::wstring& dir)
{
    std::vector<std::wstring> out;
    list_files(dir, L"", out);
    return out;
}

static std::wstring folder_of_variable(const wchar_t* name)
{
    wchar_t buf[4096];
    DWORD n = GetEnvironmentVariableW(name, buf, 4096);
    // On success the call returns the length without the terminator; with too small a buffer it
    // returns the size needed, which is at least 4096. An unset variable gives 0, and both
    // failures end as an empty path.
    if (n == 0 || n >= 4096) return L"";
    std::wstring unix_path = buf;
    // Wine maps the Linux root to drive Z:
    for (auto& c : unix_path)
        if (c == L'/') c = L'\\';
    // The variable holds a Linux path: /home/b becomes Z:\home\b.
    return L"Z:" + unix_path;
}

std::wstring build_dir() { return folder_of_variable(L"DUSK_BUILD"); }
std::wstring source_dir() { return folder_of_variable(L"DUSK_SOURCE"); }

std::string narrow(const std::wstring& w)
{
    // The first call only measures. Because the length is passed explicitly no terminator is
    // counted, so n is exactly the size of the string, and 0 for an empty one.
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), (int)w.size(), nullptr, 0, nullptr, nullptr);
    std::string s(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), (int)w.size(), s.data(), n, nullptr, nullptr);
    return s;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    // Only text closed by a line feed counts as a line, so a last line still being written is left
    // out. Carriage returns stay: "a\r\nb" gives the single line "a\r".
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

// Reads the release's own files into memory, leaving out what the launcher and the game add beside
// them, so that two states of a folder can be compared by content.
Tree release_files(const std::wstring& root)
{
    static const wchar_t* const kNotTheRelease[] = {L"gamedata",         L"save-backups", L"cache",
                                                    L"previous-release", L"launcher.log", L"config.ini"};
    Tree t;
    for (const std::wstring& r : files_below(root)) {
        // Only the first part of the path decides: cache\x is left out, while tools\cache\x is
        // kept. A file directly in the root has no separator, and its whole name is compared.
        std::wstring top = r.substr(0, r.find(L'\\'));
        bool skip = false;
        for (const wchar_t* n : kNotTheRelease) skip |= _wcsicmp(n, top.c_str()) == 0;
        if (!skip) t[r] = read_file(root + L"\\" + r);
    }
    return t;
}

Tree files_under(const std::wstring& dir)
{
    Tree t;
    for (const std::wstring& r : files_below(dir)) t[r] = read_file(dir + L"\\" + r);
    return t;
}

void reset_launcher_state()
{
    g_mode = Mode::Menu;
    g_cats.clear();
    g_cat = 0;
    g_cat_pos = 0.0f;
    g_hits.clear();
    g_msg_title.clear();
    g_msg_text.clear();
    g_confirm_yes = nullptr;
    g_choice_setting = 0;
    g_choice_sel = 0;
    g_choice_first = 0;
    g_told_not_saved = false;
    g_confirm_notes.clear();
    g_notes_line = 0;
    g_notes_last_line = 0;
    g_targets = Targets();
    g_pointer = Pointer();
    g_overlay = false;
    g_hidden_for_game = false;
    g_started_for_settings = false;
    g_update_then_restart = false;
    g_installing_dlc = false;
    g_hwnd = nullptr;
    {
        // The update's state is shared with its worker thread, so it is changed only under its
        // lock; the installer and support file blocks follow the same rule.
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        g_upd.running = false;
        g_upd.status.clear();
        forget_update_results(g_upd);
    }
    {
        std::lock_guard<std::mutex> lock(g_inst.mutex);
        g_inst.running = false;
        g_inst.finished = false;
        g_inst.exit_code = 0;
        g_inst.step = 0;
        g_inst.steps = 0;
        g_inst.step_name.clear();
        g_inst.error.clear();
        g_inst.done = 0;
        g_inst.total = 0;
        g_inst.step_started = 0;
        g_inst.log.clear();
    }
    g_browser = PackageBrowser();
    g_backups = BackupList();
    g_update_title = Text::update_title;
    g_root.clear();
    g_ini.clear();
    // English, whatever the machine's language, and the settings and formats with it
    if (&current_language() != &english()) {
        // The language is switched before the settings are built, so that their texts are made in
        // English.
        use_language(english());
        build_settings();
        use_text_locale();
    }
    // the seams
    g_after_step = nullptr;
    g_cut_after_step = 0;
    g_steps_taken = 0;
    g_free_space = free_space_of;
    // A search left over from an earlier test is stopped before the roots, bounds and lookups it
    // works with are replaced.
    stop_package_search();
    g_search_roots = package_search_roots;
    g_search_bounds = kSearchBounds;
    g_slow_lookups = SlowLookups();
    g_update_keys = build_update_keys();
    g_xget = nullptr;
    g_pad_clock = GetTickCount;
    // The real system functions go back in here, so a test that records or refuses a call must
    // install its own version after the reset.
    g_set_foreground = SetForegroundWindow;
    g_foreground_refused = false;
    g_allow_foreground = AllowSetForegroundWindow;
    g_window_wait_ms = 10000;
    g_support_folders = known_support_folders;
    {
        std::lock_guard<std::mutex> lock(g_support.mutex);
        g_support.finished = false;
    }
    g_idle = IdleState();
    g_pad_connected = false;
    g_window_retry = {250, 5000};
}

// The root is set after the reset, which would clear it, and before settings and menu are built.
void start_menu_in(const std::wstring& root)
{
    reset_launcher_state();
    use_root(root);
    build_settings();
    build_menu();
}

LPARAM client_point(float x, float y)
{
    float dpi_x = 96, dpi_y = 96;
    if (g_rt) g_rt->GetDpi(&dpi_x, &dpi_y);
    // The layout is 1280 by 720, scaled by g_scale and centred. With g_w 1920, g_h 1200 and a
    // scale of 1.5 the margins are 0 and 60, so at 96 dpi the point (640, 360) lands on pixel
    // (960, 600).
    float s = g_scale, ox = (g_w - 1280 * s) / 2, oy = (g_h - 720 * s) / 2;
    int px = (int)std::lround((ox + x * s) * dpi_x / 96), py = (int)std::lround((oy + y * s) * dpi_x / 96);
    return MAKELPARAM(px, py);
}

// Gives the middle of a box recorded by the last drawing, so the panel must have been drawn since
// it last changed. The row counts only for Target::Row and is ignored for other targets.
LPARAM target_point(Target what, int32_t row)
{
    for (const TargetBox& b : g_targets.boxes)
        if (b.what == what && (what != Target::Row || b.row == row))
            return client_point((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
    ADD_FAILURE() << "the last drawn panel has no box for target " << (int)what << ", row " << row;
    // A point outside the client area, so that a click sent there meets no target.
    return MAKELPARAM(-1, -1);
}

// Needs prepare_window_and_drawing to have run, because the window class must be registered. The
// position starts at the selected category, so g_cat has to be chosen before this call.
void open_launcher_window()
{
    g_cat_pos = (float)g_cat;
    g_hwnd = create_main_window(GetModuleHandleW(nullptr));
    ShowWindow(g_hwnd, SW_SHOW);
}

void close_launcher_window()
{
    // The render target draws into the window, so it is released while the window still exists.
    release_render_target();
    // The test may have closed the window itself, and g_hwnd can then hold a handle that is no
    // longer valid.
    if (IsWindow(g_hwnd)) DestroyWindow(g_hwnd);
    g_hwnd = nullptr;
}

void prepare_window_and_drawing()
{
    create_factories();
    register_window_class(GetModuleHandleW(nullptr));
}

// The position of the first element of v with that label, or -1.
template <class T> static int32_t position_of(const std::vector<T>& v, const std::wstring& label)
{
    auto at = std::find_if(v.begin(), v.end(), [&](const T& e) { return e.label == label; });
    return at == v.end() ? -1 : (int32_t)(at - v.begin());
}

int32_t category_index(const std::wstring& label) { return position_of(g_cats, label); }

int32_t item_index(const std::wstring& category, const std::wstring& label)
{
    int32_t c = category_index(category);
    // A missing category must be caught before g_cats is indexed with -1.
    return c < 0 ? -1 : position_of(g_cats[c].items, label);
}

// The reference points into g_cats, so it must be fetched again after the menu is rebuilt.
Item& item(const std::wstring& category, const std::wstring& label)
{
    int32_t c = category_index(category), i = item_index(category, label);
    if (c >= 0 && i >= 0) return g_cats[c].items[i];
    ADD_FAILURE() << "the menu has no item " << narrow(label) << " under " << narrow(category);
    // a stand-in that does nothing, so that the failing test goes on to its end
    static Item none;
    // There is one shared object for all misses, static so that the reference outlives the call; a
    // second miss relabels what the first one returned.
    none = {label, L'?', [] { return std::wstring(); }, [] {}};
    return none;
}

int32_t setting_position(const std::wstring& key)
{
    auto at = std::find_if(g_settings.begin(), g_settings.end(), [&](const Setting& s) { return key == s.key; });
    if (at != g_settings.end()) return (int32_t)(at - g_settings.begin());
    ADD_FAILURE() << "no setting is stored under " << narrow(key);
    // Position 0 lets the failed test go on with the first setting, so changes made after a miss
    // land there.
    return 0;
}

// at() throws when there are no settings at all, so build_settings must have run.
Setting& setting(const std::wstring& key) { return g_settings.at(setting_position(key)); }

bool place_standin(const std::wstring& exe, const std::string& scenario, const std::wstring& standin)
{
    make_dirs(parent_dir(exe));
    bool copied = CopyFileW((build_dir() + L"\\" + standin).c_str(), exe.c_str(), FALSE) != 0;
    write_file(parent_dir(exe) + L"\\scenario.txt", scenario);
    return copied;
}

bool make_release(const std::wstring& dir, const std::string& scenario, const std::wstring& interpreter,
                  const std::wstring& standin)
{
    use_root(dir);
    write_file(dir + L"\\tools\\install.py", "# installer\n");
    return place_standin(dir + L"\\" + interpreter, scenario, standin);
}

// Leaves the two traces of a finished build, the game's executable and the state file that lists
// the build step as done.
void install_game(const std::wstring& root, const std::string& exe_bytes)
{
    write_file(root + L"\\build-mingw\\DuskCellforge.exe", exe_bytes);
    write_file(root + L"\\game\\install_state.json", "{\"done\": [\"build\"]}");
}

uint32_t wait_for_install_end()
{
    // 3000 rounds of 20 ms allow the run about 60 s. The lock is released before each sleep, or
    // the run could not report its end.
    for (int i = 0; i < 3000; i++) {
        {
            std::lock_guard<std::mutex> lock(g_inst.mutex);
            if (g_inst.finished) return g_inst.exit_code;
        }
        Sleep(20);
    }
    ADD_FAILURE() << "the run did not end";
    return 0xDEAD;
}

void let_package_search_end()
{
    // Waits up to about 10 s for the workers. The loop is skipped when no search exists.
    for (int i = 0; i < 1000 && g_search.run; i++) {
        {
            std::lock_guard<std::mutex> lock(g_search.run->mutex);
            if (g_search.run->workers_left == 0) break;
        }
        Sleep(10);
    }
    // Polled from this thread once the waiting is over, also when there was no search or the time
    // ran out.
    poll_package_browser();
}

static BOOL CALLBACK set_first_edit(HWND child, LPARAM text)
{
    wchar_t cls[32] = {};
    GetClassNameW(child, cls, 32);
    // Returning TRUE moves on to the next child window and FALSE ends the search, so only the
    // first edit field gets the text.
    if (_wcsicmp(cls, L"Edit") != 0) return TRUE;
    // SendMessageW returns after the text has been set, so the caller's string needs to live only
    // for the call.
    SendMessageW(child, WM_SETTEXT, 0, text);
    return FALSE;
}

void type_into_dialog(HWND dialog, const std::wstring& text)
{
    EnumChildWindows(dialog, set_first_edit, (LPARAM)text.c_str());
}

// Runs a program in its own folder and returns its exit code, or 0xDEAD when it could not be
// started or did not end within 60 s. A program that runs too long is reported but not ended.
DWORD run(const std::wstring& exe, const std::wstring& args, const wchar_t* seam, uint64_t cut,
          const std::wstring& output)
{
    // The child gets a copy of the environment when it is created, so the variable is set before
    // that and removed afterwards, to keep it from later children and from this process.
    if (seam) SetEnvironmentVariableW(seam, std::to_wstring(cut).c_str());
    // The TRUE makes the output handle inheritable; without it the child could not write to the
    // file.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE out = output.empty() ? INVALID_HANDLE_VALUE
                                : CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                                              FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    if (out != INVALID_HANDLE_VALUE) {
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = si.hStdError = out;
    }
    PROCESS_INFORMATION pi = {};
    std::wstring line = L"\"" + exe + L"\" " + args;
    // Wine's process creation fails now and then on a loaded machine before the program runs a
    // line; that is the machine's, not the program's, so it is tried again, and said
    BOOL started = FALSE;
    for (int attempt = 1; attempt <= 3 && !started; attempt++) {
        // CreateProcessW may write into its command line, so it gets the string's own buffer.
        // Handles are inherited only when there is an output file.
        started = CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, out != INVALID_HANDLE_VALUE, 0, nullptr,
                                 parent_dir(exe).c_str(), &si, &pi);
        if (!started) {
            std::cout << narrow(exe) << " could not be started (Windows error " << GetLastError() << ", attempt "
                      << attempt << ")" << std::endl;
            Sleep(500);
        }
    }
    if (seam) SetEnvironmentVariableW(seam, nullptr);
    // Closes only this process's handle; the child keeps the one it inherited.
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (!started) return 0xDEAD;
    DWORD code = 0xDEAD;
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    else
        std::cout << narrow(exe) << " ran past 60 s" << std::endl;
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code;
}

// --- the tests' update keys ---

static std::string key_file(const char* name, const char* ext)
{
    // Line ends at the end of the file are cut off below, so that the text holds nothing but the
    // key's digits.
    std::string text = read_file(build_dir() + L"\\update-keys\\" + std::wstring(name, name + strlen(name)) +
                                 std::wstring(ext, ext + strlen(ext)));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::string test_key(const char* name) { return key_file(name, ".pub"); }

static void from_hex(const std::string& hex, unsigned char* out, size_t n)
{
    // Two digits make one byte, so "0a1f" gives 0x0a and 0x1f. It stops at n bytes or at the end
    // of the text, and a single digit left over is ignored.
    for (size_t i = 0; i < n && 2 * i + 1 < hex.size(); i++) out[i] = (unsigned char)std::stoul(hex.substr(2 * i, 2), nullptr, 16);
}

// One DER INTEGER of a 32-byte big-endian value: leading zeros dropped, a zero put back
// before a high bit.
static std::string der_integer(const unsigned char* v)
{
    // Stops at the last byte, so that a value of zero keeps one byte, as DER requires.
    size_t i = 0;
    while (i < 31 && v[i] == 0) i++;
    std::string body((const char*)v + i, 32 - i);
    // DER integers are signed, and a set high bit would make the value negative: a body of 80
    // becomes 00 80.
    if ((unsigned char)body[0] & 0x80) body.insert(body.begin(), '\0');
    // A body has at most 33 bytes, so its length fits the one-byte form.
    return std::string("\x02", 1) + (char)body.size() + body;
}

// Signs the SHA-256 of bytes with a named test key using ECDSA on P-256 and returns the signature
// in DER form. On failure it reports a test failure and returns an empty string.
std::string sign_bytes(const char* key, const std::string& bytes)
{
    // After the header come three numbers of 32 bytes each: X and Y of the public key, then the
    // private number.
    unsigned char blob[sizeof(BCRYPT_ECCKEY_BLOB) + 96];
    BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PRIVATE_P256_MAGIC, 32};
    memcpy(blob, &header, sizeof header);
    from_hex(test_key(key), blob + sizeof header, 64);
    from_hex(key_file(key, ".private"), blob + sizeof header + 64, 32);
    Sha256 sha;
    sha.add(bytes.data(), bytes.size());
    std::string digest = sha.finish();
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_KEY_HANDLE k = nullptr;
    unsigned char rs[64];
    ULONG got = 0;
    // Each step runs only if the one before it worked, and a handle that was not obtained stays
    // null for the clean-up. The signature must be exactly 64 bytes, as r and s take 32 each.
    bool good = BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&alg, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0)) &&
                BCRYPT_SUCCESS(BCryptImportKeyPair(alg, nullptr, BCRYPT_ECCPRIVATE_BLOB, &k, blob, sizeof blob, 0)) &&
                BCRYPT_SUCCESS(BCryptSignHash(k, nullptr, (PUCHAR)digest.data(), 32, rs, 64, &got, 0)) && got == 64;
    // The key is destroyed before the provider it came from is closed.
    if (k) BCryptDestroyKey(k);
    if (alg) BCryptCloseAlgorithmProvider(alg, 0);
    EXPECT_TRUE(good) << "signing with the test key " << key;
    if (!good) return {};
    // Windows returns r and s as plain numbers side by side, while the DER form is a sequence of
    // two integers.
    std::string inner = der_integer(rs) + der_integer(rs + 32);
    // Two integers take at most 35 bytes each, so the sequence holds no more than 70 and its
    // length fits in one byte.
    return std::string("\x30", 1) + (char)inner.size() + inner;
}
