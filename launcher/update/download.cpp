// The package download of the update thread: up to 5 retries after a drop, each asking only
// for the missing bytes (Range with If-Range on the first answer's validator); the record
// beside the part that lets a later update go on from it; and "Stop the update?".
#include "update/download.h"
#include "update/apply.h"
#include "update/http.h"
#include "update/proof.h"
#include "update/resume.h"
#include "update/sha256.h"
#include "update/update.h"
#include "menu/navigation.h"
#include "shell/log.h"
#include "shell/shell.h"
#include "texts/texts.h"
#include <windows.h>
#include <winhttp.h>
#include <algorithm>
#include <vector>

static const uint64_t kRecordEveryMs = 1000;

std::wstring download_part() { return join_path(update_folder(), kUpdatePackage); }
std::wstring download_record() { return join_path(update_folder(), kUpdateResumeRecord); }

// --- files ---

static uint64_t file_length(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &d) ||
        (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return 0;
    return ((uint64_t)d.nFileSizeHigh << 32) | d.nFileSizeLow;
}

static bool load_record(ResumeRecord& r)
{
    HANDLE f = CreateFileW(download_record().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    char buf[8192];
    DWORD got = 0;
    BOOL ok = ReadFile(f, buf, sizeof buf, &got, nullptr);
    CloseHandle(f);
    return ok && got < sizeof buf && read_resume_record(std::string(buf, got), r);
}

// Written beside and then renamed over the old one, so a crash leaves the old record or
// the new one, never half of one.
static void save_record(const ResumeRecord& r)
{
    std::string text = write_resume_record(r);
    std::wstring temp = download_record() + L".new";
    HANDLE f = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD wrote = 0;
    BOOL ok = WriteFile(f, text.data(), (DWORD)text.size(), &wrote, nullptr) && wrote == text.size();
    CloseHandle(f);
    if (ok) MoveFileExW(temp.c_str(), download_record().c_str(), MOVEFILE_REPLACE_EXISTING);
    else DeleteFileW(temp.c_str());
}

void prepare_download_folder(const std::wstring& url)
{
    ResumeRecord r;
    bool ours = load_record(r) && r.url == utf8(url);
    if (!ours) {
        prepare_update_folder();
        return;
    }
    CreateDirectoryW(release_path(kCacheFolder).c_str(), nullptr);
    empty_folder_except(update_folder(), {kUpdatePackage, kUpdateResumeRecord});
}

void forget_download()
{
    DeleteFileW(download_record().c_str());
    DeleteFileW(download_part().c_str());
}

// --- the download ---

// One download: what the tries know of the package and of the part on disk.
struct Download {
    std::string url;
    std::wstring status_text;
    uint64_t worker = 0;    // the update's number in g_upd
    uint64_t size = 0;      // the whole package's length, 0 while unknown
    std::string validator;  // what a resumed request names in If-Range
    uint64_t held = 0;      // the part's bytes that are the package's
    uint64_t recorded_at = 0;
    Sha256 sha;             // always the digest of the part's first held bytes
};

bool worker_current(uint64_t worker)
{
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    return g_upd.worker == worker;
}

// The part's bytes can no longer be built on: the next try starts from byte 0.
static void drop_held(Download& d)
{
    d.held = 0;
    d.sha.restart();
}

// A part kept from an earlier try or launcher: its bytes are hashed before any arrive, so the
// digest of the whole package needs no second read of it. False (nothing held) when it cannot
// be read or the update was stopped meanwhile.
static bool hash_kept_part(Download& d)
{
    HANDLE f = CreateFileW(download_part().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    std::vector<char> buf(1 << 20);
    uint64_t left = d.held;
    bool good = true;
    while (good && left > 0) {
        DWORD got = 0;
        DWORD want = (DWORD)std::min<uint64_t>(buf.size(), left);
        good = ReadFile(f, buf.data(), want, &got, nullptr) && got == want && d.sha.add(buf.data(), got) &&
               worker_current(d.worker);
        left -= got;
    }
    CloseHandle(f);
    if (!good) drop_held(d);
    return good;
}

static bool resumable(const Download& d) { return d.size > 0 && !d.validator.empty(); }

static void record(Download& d)
{
    d.recorded_at = GetTickCount64();
    if (!resumable(d)) {
        DeleteFileW(download_record().c_str());
        return;
    }
    save_record({d.url, d.size, d.validator, d.held});
}

static void show_progress(const Download& d, bool fresh_rate)
{
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    if (g_upd.worker != d.worker) return;
    g_upd.bytes_done = (double)d.held;
    g_upd.bytes_total = (double)d.size;
    if (fresh_rate) g_upd.rate.start(GetTickCount64(), (double)d.held);
    else g_upd.rate.add(GetTickCount64(), (double)d.held);
}

enum class Try { done, dropped, refetch, failed, stopped };

// One request for the bytes from d.held on (all of them when held is 0), appended to the part.
static Try one_try(Download& d, const std::wstring& host, const std::wstring& path, std::wstring& error, bool& answered)
{
    const NetBounds& b = net_bounds();
    HANDLE out = INVALID_HANDLE_VALUE;
    bool refetch = false;
    HttpCall call;
    call.connect_ms = b.connect_ms;
    call.silence_ms = b.silence_ms;
    call.stopped = [&d] { return !worker_current(d.worker); };
    uint64_t offset = d.held;
    if (offset > 0)
        call.headers = L"Range: bytes=" + std::to_wstring(offset) + L"-\r\nIf-Range: " +
                       std::wstring(d.validator.begin(), d.validator.end()) + L"\r\n";

    call.on_answer = [&](const HttpAnswer& a) {
        answered = true;
        RangeAnswer verdict = judge_range_answer(a.status, offset, d.size, a.content_range);
        // a service that ignored If-Range but names another ETag sends other bytes
        if (verdict == RangeAnswer::append && !a.etag.empty() && !d.validator.empty() && d.validator[0] == '"' &&
            a.etag != d.validator)
            verdict = RangeAnswer::refetch;
        // room for what is still to come, checked before the part is touched
        if (verdict == RangeAnswer::restart || verdict == RangeAnswer::append) {
            uint64_t part = file_length(download_part());
            uint64_t coming = verdict == RangeAnswer::append ? d.size - d.held : a.length - std::min(part, a.length);
            if (a.length > 0 && !room_for(coming + kSpareBytes, L"the download", error)) return false;
        }
        switch (verdict) {
        case RangeAnswer::refuse:
            error = answer_error_text(a);
            return false;
        case RangeAnswer::refetch:
            refetch = true;
            return false;
        case RangeAnswer::restart:
            drop_held(d);
            d.size = a.length;
            d.validator = range_validator(a.etag, a.last_modified);
            out = CreateFileW(download_part().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
            break;
        case RangeAnswer::append:
            out = CreateFileW(download_part().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
            if (out != INVALID_HANDLE_VALUE) {
                // whatever lies past the bytes the record vouches for goes
                LARGE_INTEGER at;
                at.QuadPart = (LONGLONG)d.held;
                if (!SetFilePointerEx(out, at, nullptr, FILE_BEGIN) || !SetEndOfFile(out)) {
                    CloseHandle(out);
                    out = INVALID_HANDLE_VALUE;
                }
            }
            break;
        }
        if (out == INVALID_HANDLE_VALUE) {
            log_error(L"download: could not open " + download_part(), GetLastError());
            error = tr(Text::not_written_text);
            return false;
        }
        record(d);
        show_progress(d, true);
        return true;
    };
    call.on_bytes = [&](const char* data, size_t n) {
        DWORD wrote = 0;
        if (!WriteFile(out, data, (DWORD)n, &wrote, nullptr) || wrote != n) {
            log_error(L"download: could not write " + download_part(), GetLastError());
            error = tr(Text::not_written_text);
            return false;
        }
        d.sha.add(data, n);
        d.held += n;
        show_progress(d, false);
        if (GetTickCount64() - d.recorded_at >= kRecordEveryMs) record(d);
        return true;
    };

    HttpAnswer answer;
    HttpEnd end = http_request(host, path, call, answer);
    if (out != INVALID_HANDLE_VALUE) {
        CloseHandle(out);
        record(d);
    }
    if (end == HttpEnd::stopped) return Try::stopped;
    if (!error.empty()) return Try::failed;
    if (end == HttpEnd::no_session) {
        error = tr(Text::no_internet_text);
        return Try::failed;
    }
    if (refetch) return Try::refetch;
    // without a length a body that ends is taken as whole, as a plain download would
    bool whole = d.size > 0 ? d.held >= d.size : end == HttpEnd::complete;
    return whole ? Try::done : Try::dropped;
}

// The status line, while the update is still this download's; false once it is not.
static bool show_status(const Download& d, const std::wstring& text)
{
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    if (g_upd.worker != d.worker) return false;
    g_upd.status = text;
    return true;
}

// The wait before retry n, counted down on the status line; false when Stop came meanwhile.
static bool wait_for_retry(const Download& d, int n)
{
    uint32_t wait = retry_wait_ms(n, net_bounds().retry_first_ms);
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        if (g_upd.worker != d.worker) return false;
        g_upd.rate = RateMeter();  // no rate while nothing can arrive
    }
    uint64_t end = GetTickCount64() + wait;
    for (;;) {
        uint64_t now = GetTickCount64();
        if (now >= end) return true;
        if (!show_status(d, retry_status((uint32_t)(end - now), n))) return false;
        Sleep((DWORD)std::min<uint64_t>(50, end - now));
    }
}

DownloadEnd download_package(const std::wstring& host, const std::wstring& path, const std::wstring& url,
                             const std::wstring& status_text, uint64_t worker, std::string& sha256,
                             std::wstring& error)
{
    Download d;
    d.url = utf8(url);
    d.status_text = status_text;
    d.worker = worker;
    ResumeRecord r;
    if (load_record(r)) {
        d.held = resume_offset(r, d.url, file_length(download_part()));
        if (d.held > 0) {
            d.size = r.size;
            d.validator = r.validator;
            hash_kept_part(d);
        }
    }
    if (d.held == 0) forget_download();
    log_line(L"download: " + url + (d.held ? L", going on from byte " + std::to_wstring(d.held) : std::wstring()));

    bool answered = false;
    uint64_t t0 = GetTickCount64();
    for (int retry = 0;;) {
        if (!worker_current(worker)) return DownloadEnd::stopped;
        if (retry > 0 && !show_status(d, status_text)) return DownloadEnd::stopped;
        Try t = one_try(d, host, path, error, answered);
        std::wstring figures = std::to_wstring(d.held) + L" of " + (d.size ? std::to_wstring(d.size) : L"?") +
                               L" bytes after " + std::to_wstring(GetTickCount64() - t0) + L" ms";
        switch (t) {
        case Try::done:
            log_line(L"download: whole, " + figures);
            sha256 = d.sha.finish();
            return DownloadEnd::done;
        case Try::failed:
            log_line(L"download failed: " + error + L"; " + figures);
            return DownloadEnd::failed;
        case Try::stopped:
            log_line(L"download: stopped by the player; " + figures + L", kept for the next update");
            return DownloadEnd::stopped;
        case Try::refetch:
            log_line(L"download: the server's file changed; starting again from its first byte");
            break;
        case Try::dropped:
            log_line(L"download: try " + std::to_wstring(retry + 1) + L" ended short; " + figures);
            break;
        }
        if (retry == kRetries) {
            error = tr(answered ? Text::cut_short_text : Text::unreachable_text);
            log_line(L"download failed after " + std::to_wstring(kRetries) + L" retries: " + error);
            return DownloadEnd::failed;
        }
        retry++;
        // bytes that no validator ties to the same file cannot be built on
        if (t == Try::refetch || !resumable(d)) drop_held(d);
        if (t == Try::dropped) {
            log_line(L"download: retry " + std::to_wstring(retry) + L" of " + std::to_wstring(kRetries) + L" in " +
                     std::to_wstring(retry_wait_ms(retry, net_bounds().retry_first_ms)) + L" ms");
            if (!wait_for_retry(d, retry)) {
                log_line(L"download: stopped by the player while waiting to retry");
                return DownloadEnd::stopped;
            }
        }
    }
}

bool split_url(const std::wstring& url, std::wstring& host, std::wstring& path)
{
    wchar_t host_buf[256] = {}, path_buf[2048] = {};
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host_buf;
    parts.dwHostNameLength = 256;
    parts.lpszUrlPath = path_buf;
    parts.dwUrlPathLength = 2048;
    if (url.empty() || !WinHttpCrackUrl(url.c_str(), (DWORD)url.size(), 0, &parts)) return false;
    host = host_buf;
    path = path_buf;
    return true;
}

bool fetch_signature(const std::wstring& url, uint64_t worker, std::string& bytes, std::wstring& error)
{
    std::wstring host, path;
    if (!split_url(url, host, path)) {
        error = tr(Text::unreachable_text);
        return false;
    }
    const NetBounds& b = net_bounds();
    bool status_ok = false;
    HttpCall call;
    call.connect_ms = b.connect_ms;
    call.total_ms = b.check_ms;
    call.stopped = [worker] { return !worker_current(worker); };
    call.on_answer = [&](const HttpAnswer& a) {
        if (a.status == 200) return status_ok = true;
        error = answer_error_text(a);
        return false;
    };
    call.on_bytes = [&](const char* data, size_t n) {
        // one byte past the bound is enough to refuse it
        bytes.append(data, std::min(n, kSignatureMaxBytes + 1 - bytes.size()));
        return bytes.size() <= kSignatureMaxBytes;
    };
    HttpAnswer answer;
    HttpEnd end = http_request(host, path, call, answer);
    if (end == HttpEnd::no_session) error = tr(Text::no_internet_text);
    else if (!status_ok && error.empty()) error = tr(Text::unreachable_text);
    else if (status_ok && end != HttpEnd::complete && end != HttpEnd::declined) error = tr(Text::unreachable_text);
    return error.empty();
}

// --- stopping ---

bool download_can_be_stopped()
{
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    return g_upd.running && g_upd.downloading && !g_upd.applying;
}

// Yes: under the record's lock, so the update thread either sees the stop before it begins
// unpacking or has begun and the stop is refused. The record moves on to a new number, so
// the update is over at once: nothing waits for the old thread, and what it still posts is
// dropped.
static bool stop_download()
{
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    if (!g_upd.running || !g_upd.downloading || g_upd.applying) return false;
    g_upd.worker++;
    g_upd.running = false;
    g_upd.downloading = false;
    g_upd.finished = false;
    g_upd.rate = RateMeter();
    return true;
}

void ask_stop_update(bool then_quit)
{
    if (!download_can_be_stopped()) return;
    confirm(tr(Text::stop_update_title), tr(Text::stop_update_text), [then_quit] {
        bool stopped = stop_download();
        if (then_quit && stopped) DestroyWindow(g_hwnd);
        // the update is over: the menu, not the panel the question came from
        else if (stopped) g_mode = Mode::Menu;
        else if (update_running()) g_mode = Mode::Updating;
    });
}

void drop_stale_stop_question()
{
    if (g_mode != Mode::Confirm || g_msg_title != tr(Text::stop_update_title) || download_can_be_stopped()) return;
    log_line(L"question \"" + g_msg_title + L"\" closed unanswered: the update can no longer stop");
    g_mode = Mode::Menu;
}
