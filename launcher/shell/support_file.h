// The support file, for a bug report: one zip of the launcher's and the installer's logs, the
// settings files, a listing of the release folder, the list of save-backups and a short text
// on the system, written by a worker thread to the player's Desktop (Downloads when there is
// no Desktop or it refuses the file). No save is ever in it.
#pragma once
#include <windows.h>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The most of one file that goes in: its last 64 MB.
constexpr uint64_t kSupportTailBytes = 64ull << 20;
// The most entries the listing gives of one folder.
constexpr size_t kListingPerFolder = 1000;
// How long Quit waits for a support file being written.
constexpr uint32_t kSupportQuitWaitMs = 10000;

// What the worker did, under mutex; wake is signalled when it ends.
struct SupportJob {
    std::mutex mutex;
    std::condition_variable wake;
    bool running = false;
    bool finished = false;  // a result waits for poll_support_file
    std::wstring path;      // the file made; empty when none was
    std::wstring folder;    // else the folder it could not be written in; empty when there was none
};
extern SupportJob g_support;

// The folders the file may go to, best first: the Desktop, then Downloads. A seam: tests
// point it at folders of their own.
extern std::vector<std::wstring> (*g_support_folders)();
std::vector<std::wstring> known_support_folders();

// --- the System item (UI thread) ---
// Starts the worker, unless one is at work already (its message is still to come).
void make_support_file();
// Shows the message of a worker that has ended (main loop, every pass).
void poll_support_file();
// Waits at most ms for a worker at work; true when none is (any more).
bool wait_for_support_file(uint32_t ms);
std::wstring support_value_text();

// --- the parts, for tests ---
// What one support file is made of, gathered on the UI thread.
struct SupportInput {
    std::wstring root;                  // the release folder
    std::vector<std::wstring> folders;  // where it may go, best first
    std::wstring system;                // system.txt
    SYSTEMTIME when;                    // its name's time, and its entries'
};
SupportInput support_input();
// "DuskLauncher-support-2026-12-31_090507.zip", with "-2" before ".zip" for n = 2 and on.
std::wstring support_file_name(const SYSTEMTIME& when, int n);
// release-folder.txt: every name two levels down, with its size and time of writing; at most
// kListingPerFolder of each folder. No contents.
std::string release_listing(const std::wstring& root);
// save-backups.txt: each backup folder with its time, its number of files and their bytes.
std::string save_backups_listing(const std::wstring& root);
// The whole zip into an open file (shell/support_contents.cpp); each entry written is a step of
// the cut seam, and so are the directory and the flush. False when a write failed.
bool write_support_zip(HANDLE f, const std::wstring& side, const SupportInput& in);
// Writes the file as the worker does, on this thread: the path it was saved as, or an empty
// one with the folder it could not be written in (empty when there was no folder at all).
std::wstring write_support_file(const SupportInput& in, std::wstring& failed_in);
// The message that tells how it went.
std::wstring support_result_text(const std::wstring& path, const std::wstring& failed_in);
