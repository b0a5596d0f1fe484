// Helpers for the unit tests: throwaway folders and files on the real file system, the
// launcher's globals put back as a fresh start has them, the catalogue's items and the
// settings by name, and a release folder with the installer stand-in.
#pragma once
#include <windows.h>
#include <gtest/gtest.h>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct Item;
struct Setting;
enum class Target : int32_t;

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
// The files below a folder, by their paths relative to it ("sub\\file.txt"), in listing order.
std::vector<std::wstring> files_below(const std::wstring& dir);
void remove_tree(const std::wstring& path);
// A symbolic link to a file or a folder. Under Wine that is a Linux symbolic link, made by
// the Linux ln (Wine starts Linux programs too); on Windows CreateSymbolicLinkW. False when
// none could be made.
bool make_link(const std::wstring& link, const std::wstring& target, bool folder);
// The release's own files under a game folder, by relative name: everything but what the
// player and the update keep at its top (the saves, their backups, the cache, the previous
// release, the log, config.ini).
typedef std::map<std::wstring, std::string> Tree;
Tree release_files(const std::wstring& root);
// Every file under a folder, by relative name.
Tree files_under(const std::wstring& dir);
// Sets a file's last-written time, in 100 ns units since 1601 as FILETIME counts.
void set_written(const std::wstring& path, uint64_t when);
// The lines of a text, each without its line feed; text after the last line feed is dropped.
std::vector<std::string> lines_of(const std::string& text);
// g_root = dir, g_ini = dir\launcher.ini
void use_root(const std::wstring& dir);
// A folder of the build tree (DUSK_BUILD) as a Windows path, e.g. L"tools".
std::wstring build_dir();
// The source tree (DUSK_SOURCE) the same way.
std::wstring source_dir();
std::string narrow(const std::wstring& w);

// Puts the launcher's globals back as a fresh start has them: the screen mode, the menu and
// its boxes, the dialogs and the picker, the overlay flags, the install and update records,
// the package browser, the game folder, the language (English) and every seam a test may
// point elsewhere. Every fixture's SetUp calls it first. The settings table stays: it is
// built from constants (again in English, when a test chose another language).
void reset_launcher_state();
// The launcher's start as far as its menu: a fresh state (reset_launcher_state), the game
// folder at root, the settings and the catalogue built.
void start_menu_in(const std::wstring& root);
// What the launcher's window and its drawing need once a program: the drawing factories and
// the window class.
void prepare_window_and_drawing();
// The launcher's window made and shown (g_hwnd), for a test that draws, clicks or turns the
// wheel; and closed again with its render target.
void open_launcher_window();
void close_launcher_window();
// A point of the 1280 x 720 layout as the client pixels of the launcher's window, packed as a
// mouse message's lParam: through the live target's DPI, the content scale and the letterbox.
LPARAM client_point(float x, float y);
// The middle of the box the last drawn panel recorded for a target (and a row of it), the same
// way; fails the test when there is none.
LPARAM target_point(Target what, int32_t row = -1);
// The fixture of tests that work on those globals and need nothing else set up.
class fresh_launcher : public ::testing::Test {
  protected:
    void SetUp() override { reset_launcher_state(); }
};

// The item of that label in the category of that label; fails the test when there is none.
Item& item(const std::wstring& category, const std::wstring& label);
// The position of the category of that label in g_cats, or -1.
int32_t category_index(const std::wstring& label);
// The position of the item of that label in its category, or -1.
int32_t item_index(const std::wstring& category, const std::wstring& label);

// The position in g_settings of the setting stored under that config.ini key (keys are unique
// over the table), and the setting itself; both fail the test when there is none.
int32_t setting_position(const std::wstring& key);
Setting& setting(const std::wstring& key);

// Copies the project's interpreter stand-in (build\tools\python.exe, or the GUI-subsystem
// tools\gui\python.exe) to exe and puts the scenario it plays beside it; false when the copy
// fails. The stand-in records its command line in args.txt beside itself.
bool place_standin(const std::wstring& exe, const std::string& scenario,
                   const std::wstring& standin = L"tools\\python.exe");
// A release folder at dir as the installer runner finds one: tools\install.py and the
// stand-in as its interpreter (python\python.exe unless told otherwise); g_root points at it.
bool make_release(const std::wstring& dir, const std::string& scenario,
                  const std::wstring& interpreter = L"python\\python.exe",
                  const std::wstring& standin = L"tools\\python.exe");
// The game as the launcher counts it installed: its executable and the build mark.
void install_game(const std::wstring& root, const std::string& exe_bytes = "MZ");
// Waits (bounded) for the installer's reader thread to record the end of the run and gives
// its exit code; fails the test (and gives 0xDEAD) when the run does not end.
uint32_t wait_for_install_end();
// Waits (bounded) for every worker of the package search to end and lets the browser take
// what they found.
void let_package_search_end();
// Runs a program (in its own folder) with one cut seam set to cut, or with none when seam is
// null, and gives its exit code; its output goes to output when given. A program that runs
// past 60 s, or that could not be started in three tries, gives 0xDEAD, and the test's output
// says which.
DWORD run(const std::wstring& exe, const std::wstring& args, const wchar_t* seam, uint64_t cut,
          const std::wstring& output = L"");
// Types text into the first edit box of a dialog, as a user would.
void type_into_dialog(HWND dialog, const std::wstring& text);

// The tests' own update keys (build\update-keys, made when the build folder was configured):
// "key1" and "key2", which the tests' build carries, and "stranger", which it does not. The
// public key as the build setting takes it: 128 hex digits.
std::string test_key(const char* name);
// A signature with a test key, in the DER form of the release's signature asset, over the
// SHA-256 of bytes (CNG signs it, as openssl would).
std::string sign_bytes(const char* key, const std::string& bytes);
