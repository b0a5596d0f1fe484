// The package download of the update thread: tries again after a drop, goes on from the
// part already on disk (also one an earlier update or launcher left), and can be stopped.
#pragma once
#include <atomic>
#include <string>

// Raised by the user's Yes to "Stop the update?": the download ends at once, its part kept.
extern std::atomic<bool> g_download_stop;

// The part and its record: g_root\cache\update\release.zip and release.resume beside it.
std::wstring download_part();
std::wstring download_record();

// Clears the update folder for a download of url: the part and its record stay when the
// record says they are a part of url, everything goes otherwise.
void prepare_download_folder(const std::wstring& url);

enum class DownloadEnd { done, failed, stopped };
// Downloads url (already split into host and path) into the part, with up to 5 retries and
// progress in g_upd; status_text is what the status line says while bytes arrive. On
// failed, error holds the message.
DownloadEnd download_package(const std::wstring& host, const std::wstring& path, const std::wstring& url,
                             const std::wstring& status_text, std::wstring& error);

// The part and its record go once the package has been handed on to be unpacked.
void forget_download();

// --- stopping (UI thread) ---
// True while the update thread downloads and nothing in the game folder has changed.
bool download_can_be_stopped();
// Back in the update panel, or closing the window (then_quit): asks "Stop the update?".
void ask_stop_update(bool then_quit);
// Closes the question when the update has gone past the point where it could stop.
void drop_stale_stop_question();
