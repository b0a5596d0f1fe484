// Updates: the HTTPS client, the release check, applying a release with a save backup,
// and the update panel.
#pragma once
#include "update/release_answer.h"
#include "update/resume.h"
#include "texts/texts.h"
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The updater's record, shared by the UI thread and the two update workers.
struct UpdateState {
    std::mutex mutex;
    bool running = false;
    bool finished = false;
    bool ok = false;
    std::wstring status;
    std::wstring error;
    std::wstring latest;
    std::wstring url;
    std::wstring digest;  // the package asset's "sha256:<hex>", empty when the service lists none
    std::wstring signature_url;  // the package's signature asset (its URL + ".sig"), empty when none
    std::wstring notes;
    double bytes_done = 0;
    double bytes_total = 0;
    bool applying = false;     // the update thread has begun unpacking: nothing may stop it now
    bool downloading = false;  // the update thread (not the check) runs and has not begun unpacking
    std::wstring done_text;    // a success to tell the player (saves restored); empty for a check or an update
    uint64_t worker = 0;       // the number of the latest check, update or worker; one whose number
                               // it no longer is (after Stop) posts nothing more
    RateMeter rate;            // the download's rate; empty while a retry waits
};

extern UpdateState g_upd;
// The title of the update panel and of the messages of its result: "Update", or that of what
// else runs on the record (going back, restoring saves). UI thread only; back to "Update" once
// a result is taken.
extern Text g_update_title;

constexpr const wchar_t* kUpdateHost = DUSK_UPDATE_HOST;
constexpr const wchar_t* kUpdatePath = L"/repos/jvarden/DuskCellforge/releases/latest";
// The status of a posted success of the update thread; never shown.
constexpr const wchar_t* kAppliedStatus = L"applied";

// --- http (update/http.cpp) ---
std::string http_get(const std::wstring& host, const std::wstring& path, std::wstring& error, const std::wstring& file,
                     bool progress);

// --- release check (update/release.cpp; the answer and versions in update/release_answer.h) ---
void check_for_updates();
std::wstring check_value_text();
std::wstring version_text();
// The same for the version.txt at file (a previous release's).
std::wstring version_text_of(const std::wstring& file);
// The first 4096 bytes of a small text file: past a UTF-8 mark each byte one code unit, past a
// UTF-16LE mark as UTF-16LE. Empty when it cannot be read.
std::wstring read_text(const std::wstring& path);
// Posts a failed result of the worker of that number, unless a Stop has ended it already.
void update_fail(const std::wstring& text, uint64_t worker);
void poll_update();
void apply_update();
// The tag as the backup folder's name takes it: characters that would make it a path
// (separators, drive colons, wildcards, control characters) become "_". The status line
// shows the release's own tag.
std::wstring path_safe_tag(const std::wstring& tag);
// Clears what the last check or update left in a record (its flags, texts, figures), but not
// whether a worker runs or the status; the caller holds the record's mutex.
void forget_update_results(UpdateState& u);
bool update_running();
// An update runs and has begun to change the release folder (g_upd.applying).
bool update_applying();

// --- application (update/apply.cpp, the trees in update/tree.cpp) ---
// What the update thread is given, its own copies: the package URL, the release's own tag
// (as the service sent it), the listed digest and the signature asset's URL, and its number.
struct UpdateOrder {
    std::wstring url;
    std::wstring tag;
    std::wstring digest;
    std::wstring signature_url;
    uint64_t worker = 0;
};
void start_update_thread(const UpdateOrder& order);
// Copies src into dst past the names in keep (directly inside src only); the count of files
// that could not be copied, and the Windows error of the first in first_error.
int copy_over(const std::wstring& src, const std::wstring& dst, const std::vector<std::wstring>& keep, int depth,
              uint32_t* first_error = nullptr);
uint64_t tree_hash(const std::wstring& dir, const std::wstring& rel);

// --- panel (update/panel.cpp) ---
// Draws the panel from one locked view of g_upd; the frame calls it without the lock.
void draw_update_panel();
// How much of the bar is filled: done / total, 0 to 1.
float download_fraction(double done, double total);
// "12 MB of 85 MB", in whole binary megabytes; with a rate (bytes per second, 0 for none)
// "120 MB of 512 MB · 8.4 MB/s · about 5 minutes left".
std::wstring download_amounts(double done, double total, double rate = 0);
