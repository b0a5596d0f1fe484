// The package download of the update thread: tries again after a drop, goes on from the
// part already on disk (also one an earlier update or launcher left), and can be stopped.
#pragma once
#include <cstdint>
#include <string>

// The part and its record: g_root\cache\update\release.zip and release.resume beside it.
std::wstring download_part();
std::wstring download_record();

// Clears the update folder for a download of url: the part and its record stay when the
// record says they are a part of url, everything goes otherwise.
void prepare_download_folder(const std::wstring& url);

enum class DownloadEnd { done, failed, stopped };
// Downloads url (already split into host and path) into the part, with up to 5 retries and
// progress in g_upd; status_text is what the status line says while bytes arrive. worker is
// the update's number in g_upd: once the record has moved past it (Stop), the download ends
// at once and posts nothing more. On done, sha256 gets the package's digest (32 bytes),
// hashed as the bytes arrived, a kept part's first; on failed, error holds the message.
DownloadEnd download_package(const std::wstring& host, const std::wstring& path, const std::wstring& url,
                             const std::wstring& status_text, uint64_t worker, std::string& sha256,
                             std::wstring& error);

// The release's signature asset into bytes, at most kSignatureMaxBytes + 1 of them (a
// longer one then fails to read as a signature); false with the message in error.
bool fetch_signature(const std::wstring& url, uint64_t worker, std::string& bytes, std::wstring& error);
// Host and path of a URL; the download always goes to port 443 over TLS.
bool split_url(const std::wstring& url, std::wstring& host, std::wstring& path);

// --- the update's number (g_upd.worker) ---
// True while worker is still the update's current one: no Stop has come since it began.
bool worker_current(uint64_t worker);

// The part and its record go once the package has been handed on to be unpacked.
void forget_download();

// --- stopping (UI thread) ---
// True while the update thread downloads and nothing in the game folder has changed.
bool download_can_be_stopped();
// Back in the update panel, or closing the window (then_quit): asks "Stop the update?". Yes
// ends the update for the rest of the launcher at once: the record is free for a new check,
// and whatever the stopped thread still finds is dropped.
void ask_stop_update(bool then_quit);
// Closes the question when the update has gone past the point where it could stop.
void drop_stale_stop_question();
