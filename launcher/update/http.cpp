// The launcher's only network code: one HTTPS request on WinHTTP, under http_get (into
// memory or streamed to a file with progress) and under the package download. Every call
// opens and closes its own session: no connection reuse, no cookies. The session is
// asynchronous: WinHTTP's callback only records what finished and wakes the request's own
// thread, which waits with its bounds and its stop, and is the only one to close its
// handles. That is the way Microsoft documents ending a request early; a synchronous call
// cannot be ended from outside without racing the next call on a closed handle.
#include "update/http.h"
#include "update/release_answer.h"
#include "update/update.h"
#include "shell/log.h"
#include "texts/numbers.h"
#include "texts/texts.h"
#include <windows.h>
#include <winhttp.h>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

static const wchar_t* const kAccept = L"Accept: application/vnd.github+json\r\n";

// --- bounds ---

static uint32_t bound_from_env(const char* name, uint32_t real_ms)
{
    const char* v = std::getenv(name);
    if (!v || !*v) return real_ms;
    char* end = nullptr;
    unsigned long ms = std::strtoul(v, &end, 10);
    return *end == 0 && ms <= 3600000 ? (uint32_t)ms : real_ms;
}

const NetBounds& net_bounds()
{
    // read once; the environment names exist so that tests need not sit out the real waits
    static const NetBounds b = {
        bound_from_env("DUSK_NET_CONNECT_MS", 15000),     // connecting
        bound_from_env("DUSK_NET_CHECK_MS", 30000),       // the release check, in all
        bound_from_env("DUSK_NET_SILENCE_MS", 30000),     // no byte of a package answer
        bound_from_env("DUSK_NET_RETRY_FIRST_MS", 1000),  // first retry wait: 1, 2, 4, 8, 16 s
    };
    return b;
}

// --- the request's state, shared with WinHTTP's callback ---

// How long the thread waits for WinHTTP's last word on a closed request before it leaves
// the state to the callback. Windows ends what is pending at the close; Wine lets a read that
// waits for bytes run on to its receive time-out.
static const DWORD kClosingWaitMs = 2000;
// The size of a read follows the rate: it starts small, doubles while reads come back full
// within 100 ms and halves when one takes over 500 ms. Reading what WinHTTP has ready (one TLS
// record, 16 KiB) costs a hand-over between threads per record, which under Wine held the
// download to about 0.6 of a plain synchronous loop. A read that is pending when the network
// stalls holds the bytes that came for it (Wine completes a read only once it is full): at
// most one read's worth, which the next try asks for again.
static const DWORD kFirstRead = 16 << 10;
static const DWORD kLargestRead = 1 << 20;

// Owned by the request's thread and, once the callback is set, by WinHTTP's callback too:
// whichever lets go last frees it. The buffers live here because a read may still complete
// into one after the thread has gone.
struct Pending {
    std::atomic<int> refs{1};
    HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::mutex mutex;
    bool waiting = false;    // the thread sleeps on event: only then is it worth a wake-up
    bool completed = false;  // an operation finished: status, bytes
    DWORD status = 0;
    DWORD bytes = 0;
    DWORD error = 0;
    bool closing = false;  // WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING: nothing comes after it
    std::vector<char> buffer[2];
};

static void let_go(Pending* p)
{
    if (p->refs.fetch_sub(1) != 1) return;
    CloseHandle(p->event);
    delete p;
}

static void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length)
{
    Pending* p = reinterpret_cast<Pending*>(context);
    if (!p) return;
    bool wake = true;
    {
        std::lock_guard<std::mutex> lock(p->mutex);
        switch (status) {
        case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
        case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
            p->bytes = 0;
            break;
        case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
            p->bytes = length;
            break;
        case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
            p->error = static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError;
            break;
        case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
            p->closing = true;
            break;
        default:
            return;
        }
        if (status != WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
            p->completed = true;
            p->status = status;
        }
        // an operation that completes inside the call that started it needs no wake-up: under
        // Wine every SetEvent is a round trip to the server, once per chunk of the body
        wake = p->waiting || p->closing;
    }
    if (wake) SetEvent(p->event);
    if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) let_go(p);
}

enum class Wait { done, failed, timed_out, stopped };

// Waits for the operation just started to finish, asking the caller's stop every 50 ms;
// deadline is a GetTickCount64 time, 0 for none.
static Wait wait_done(Pending* p, uint64_t deadline, const HttpCall& call, DWORD& bytes)
{
    for (;;) {
        if (call.stopped && call.stopped()) return Wait::stopped;
        uint64_t now = GetTickCount64();
        {
            std::lock_guard<std::mutex> lock(p->mutex);
            p->waiting = false;
            if (p->completed) {
                p->completed = false;
                bytes = p->bytes;
                return p->status == WINHTTP_CALLBACK_STATUS_REQUEST_ERROR ? Wait::failed : Wait::done;
            }
            if (deadline && now >= deadline) return Wait::timed_out;
            p->waiting = true;
        }
        DWORD ms = 50;
        if (deadline && deadline - now < ms) ms = (DWORD)(deadline - now);
        WaitForSingleObject(p->event, ms);
    }
}

// Closes the request (which ends whatever is pending on it) and waits, bounded, for the
// callback's last word before letting go of the shared state.
static void close_request(HINTERNET request, Pending* p, bool hooked)
{
    WinHttpCloseHandle(request);
    if (hooked) {
        uint64_t end = GetTickCount64() + kClosingWaitMs;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(p->mutex);
                if (p->closing) break;
            }
            uint64_t now = GetTickCount64();
            if (now >= end) {
                log_line(L"https: a closed request had not ended after " + std::to_wstring(kClosingWaitMs) +
                         L" ms; its state is left to WinHTTP");
                break;
            }
            WaitForSingleObject(p->event, (DWORD)(end - now));
        }
    }
    let_go(p);
}

// --- the answer's headers ---

static DWORD query_number(HINTERNET request, DWORD what)
{
    DWORD value = 0, size = sizeof value;
    if (!WinHttpQueryHeaders(request, what | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX, &value, &size,
                             WINHTTP_NO_HEADER_INDEX))
        return 0;
    return value;
}

static uint64_t query_length(HINTERNET request)
{
    // packages may pass 4 GB; the header is read as text for that reason
    wchar_t buf[32] = {};
    DWORD size = sizeof buf;
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, buf, &size,
                             WINHTTP_NO_HEADER_INDEX))
        return 0;
    uint64_t v = 0;
    for (const wchar_t* p = buf; *p >= L'0' && *p <= L'9' && v < 100000000000000ull; p++) v = v * 10 + (*p - L'0');
    return v;
}

// A header as ASCII text; name is for WINHTTP_QUERY_CUSTOM.
static std::string query_text(HINTERNET request, DWORD what, const wchar_t* name = WINHTTP_HEADER_NAME_BY_INDEX)
{
    wchar_t buf[512] = {};
    DWORD size = sizeof buf - sizeof(wchar_t);
    if (!WinHttpQueryHeaders(request, what, name, buf, &size, WINHTTP_NO_HEADER_INDEX)) return {};
    std::string out;
    for (const wchar_t* p = buf; *p; p++) out += *p < 0x80 ? (char)*p : '?';  // header values are ASCII
    return out;
}

// The bounds, also as WinHTTP's own time-outs on both kinds of handle that take them. Under
// Wine they are what ends a read still pending after its request was closed.
static void set_timeouts(HINTERNET h, const HttpCall& call)
{
    int connect = call.connect_ms ? (int)call.connect_ms : 15000;
    int wait = call.silence_ms ? (int)call.silence_ms : call.total_ms ? (int)call.total_ms : 30000;
    WinHttpSetTimeouts(h, connect, connect, wait, wait);
    DWORD response = (DWORD)wait;
    WinHttpSetOption(h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response, sizeof response);
}

// --- one request ---

// A call that ended on WinHTTP's own time-out: ERROR_WINHTTP_TIMEOUT, or the socket's
// WSAETIMEDOUT that Wine passes on in its place.
static void log_call_failure(const std::wstring& what, DWORD code)
{
    bool late = code == ERROR_WINHTTP_TIMEOUT || code == 10060;
    log_error(L"https: " + what + (late ? L" timed out" : L" failed"), code);
}

static HttpEnd run(const std::wstring& host, const std::wstring& path, HINTERNET request, Pending* p,
                   const HttpCall& call, HttpAnswer& answer)
{
    uint64_t start = GetTickCount64();
    // what ended the request early, in the log; doing is "reaching " or "reading from "
    auto ended = [&](Wait w, HttpEnd failed, const wchar_t* doing) {
        switch (w) {
        case Wait::done:
            break;
        case Wait::failed: {
            DWORD code = 0;
            {
                std::lock_guard<std::mutex> lock(p->mutex);
                code = p->error;
            }
            log_call_failure(doing + host, code);
            return failed;
        }
        case Wait::timed_out:
            log_line(L"https: " + host + path + L" timed out after " + std::to_wstring(GetTickCount64() - start) +
                     L" ms; the request is closed");
            return HttpEnd::timed_out;
        case Wait::stopped:
            return HttpEnd::stopped;
        }
        return HttpEnd::complete;
    };
    // a call that WinHTTP refused at once, before anything was pending
    auto refused = [&](HttpEnd failed, const wchar_t* doing) {
        log_call_failure(doing + host, GetLastError());
        return failed;
    };

    // follow redirects to any host, but never from TLS down to plain HTTP
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    set_timeouts(request, call);

    uint64_t end_all = call.total_ms ? GetTickCount64() + call.total_ms : 0;
    auto deadline = [&](uint32_t ms) {
        uint64_t d = ms ? GetTickCount64() + ms : 0;
        return end_all && (!d || end_all < d) ? end_all : d;
    };
    DWORD bytes = 0;
    std::wstring headers = kAccept + call.headers;
    // until the answer's headers: connecting (the TLS handshake too), then the silence bound,
    // one deadline for both; the connection itself is bounded by WinHTTP's connect time-out
    uint64_t until_headers = deadline(call.silence_ms ? call.connect_ms + call.silence_ms : 0);
    const wchar_t* reaching = L"reaching ";
    if (!WinHttpSendRequest(request, headers.c_str(), (DWORD)-1L, WINHTTP_NO_REQUEST_DATA, 0, 0, (DWORD_PTR)p))
        return refused(HttpEnd::unreachable, reaching);
    Wait w = wait_done(p, until_headers, call, bytes);
    if (w != Wait::done) return ended(w, HttpEnd::unreachable, reaching);
    if (!WinHttpReceiveResponse(request, nullptr)) return refused(HttpEnd::unreachable, reaching);
    w = wait_done(p, until_headers, call, bytes);
    if (w != Wait::done) return ended(w, HttpEnd::unreachable, reaching);

    // the headers are those of the final answer, after any redirect
    answer.status = query_number(request, WINHTTP_QUERY_STATUS_CODE);
    answer.length = query_length(request);
    answer.etag = query_text(request, WINHTTP_QUERY_ETAG);
    answer.last_modified = query_text(request, WINHTTP_QUERY_LAST_MODIFIED);
    answer.content_range = query_text(request, WINHTTP_QUERY_CONTENT_RANGE);
    answer.retry_after = query_text(request, WINHTTP_QUERY_RETRY_AFTER);
    answer.rate_remaining = query_text(request, WINHTTP_QUERY_CUSTOM, L"X-RateLimit-Remaining");
    answer.rate_reset = query_text(request, WINHTTP_QUERY_CUSTOM, L"X-RateLimit-Reset");
    if (call.on_answer && !call.on_answer(answer)) return HttpEnd::declined;

    // Two buffers in turn: the next read is under way while the bytes of the last one are
    // handed over, so the network never waits for the disk.
    DWORD size = kFirstRead, asked = 0;
    uint64_t asked_at = 0;
    auto read_into = [&](int i) {
        if (p->buffer[i].size() < size) p->buffer[i].resize(size);
        asked = size;
        asked_at = GetTickCount64();
        return WinHttpReadData(request, p->buffer[i].data(), size, nullptr) != FALSE;
    };
    const wchar_t* reading_from = L"reading from ";
    int cur = 0;
    if (!read_into(cur)) return refused(HttpEnd::read_failed, reading_from);
    for (;;) {
        w = wait_done(p, deadline(call.silence_ms), call, bytes);
        if (w != Wait::done) return ended(w, HttpEnd::read_failed, reading_from);
        if (bytes == 0) return HttpEnd::complete;
        uint64_t took = GetTickCount64() - asked_at;
        if (bytes == asked && took < 100 && size < kLargestRead) size *= 2;
        else if (took > 500 && size > kFirstRead) size /= 2;
        int full = cur;
        cur = 1 - cur;
        bool reading = read_into(cur);
        if (call.on_bytes && !call.on_bytes(p->buffer[full].data(), bytes)) return HttpEnd::declined;
        if (!reading) return refused(HttpEnd::read_failed, reading_from);
    }
}

HttpEnd http_request(const std::wstring& host, const std::wstring& path, const HttpCall& call, HttpAnswer& answer)
{
    HINTERNET session = WinHttpOpen(L"DuskLauncher", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC);
    if (!session) {
        log_error(L"https: WinHTTP could not be opened", GetLastError());
        return HttpEnd::no_session;
    }
    set_timeouts(session, call);
    HINTERNET connection = WinHttpConnect(session, host.c_str(), INTERNET_DEFAULT_HTTPS_PORT, 0);
    HINTERNET request = connection ? WinHttpOpenRequest(connection, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                                        WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE)
                                   : nullptr;
    HttpEnd end = HttpEnd::unreachable;
    if (!request) log_error(L"https: could not open a request to " + host, GetLastError());
    if (request) {
        Pending* p = new Pending;
        DWORD_PTR context = (DWORD_PTR)p;
        bool hooked = WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context) &&
                      WinHttpSetStatusCallback(request, on_status,
                                               WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
                                               0) != WINHTTP_INVALID_STATUS_CALLBACK;
        if (hooked) p->refs = 2;  // the callback's share goes with HANDLE_CLOSING
        if (hooked) end = run(host, path, request, p, call, answer);
        close_request(request, p, hooked);
    }
    if (connection) WinHttpCloseHandle(connection);
    WinHttpCloseHandle(session);
    return end;
}

// --- the texts of answers that are not a 200 ---

static int64_t seconds_now()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    uint64_t t = ((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
    return (int64_t)(t / 10000000ull) - 11644473600ll;
}

std::wstring local_minute_text(int64_t when)
{
    when = (when + 59) / 60 * 60;  // a limit that ends at 17:04:10 is over at 17:05
    uint64_t t = (uint64_t)(when + 11644473600ll) * 10000000ull;
    FILETIME ft{(DWORD)t, (DWORD)(t >> 32)};
    SYSTEMTIME utc, local;
    if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return L"";
    return clock_text(local.wHour, local.wMinute);
}

std::wstring answer_error_text(const HttpAnswer& a)
{
    if (a.status == 407) {
        log_line(L"https: a proxy asks for a login (407)");
        return tr(Text::proxy_login_text);
    }
    int64_t until = rate_limit_until(a.status, a.rate_remaining, a.rate_reset, a.retry_after, seconds_now());
    if (until) {
        log_line(L"https: the service limits how often it is asked (" + std::to_wstring(a.status) + L", remaining " +
                 std::wstring(a.rate_remaining.begin(), a.rate_remaining.end()) + L", retry-after " +
                 std::wstring(a.retry_after.begin(), a.retry_after.end()) + L")");
        return tr(Text::rate_limited_text, {{L"time", local_minute_text(until)}});
    }
    return tr(Text::server_answered_text, {{L"status", std::to_wstring(a.status)}});
}

// --- http_get ---

std::string http_get(const std::wstring& host, const std::wstring& path, std::wstring& error, const std::wstring& file,
                     bool progress)
{
    const NetBounds& b = net_bounds();
    std::string body;
    HANDLE out = INVALID_HANDLE_VALUE;
    double total = 0;
    uint64_t length = 0;
    bool status_ok = false;

    HttpCall call;
    call.connect_ms = b.connect_ms;
    if (file.empty()) call.total_ms = b.check_ms;  // the release check: one bound on all of it
    else call.silence_ms = b.silence_ms;
    call.on_answer = [&](const HttpAnswer& a) {
        length = a.length;
        if (a.status != 200) {
            error = answer_error_text(a);
            return false;
        }
        status_ok = true;
        if (file.empty()) return true;
        out = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out != INVALID_HANDLE_VALUE) return true;
        error = tr(Text::not_written_text);
        return false;
    };
    call.on_bytes = [&](const char* data, size_t n) {
        if (out != INVALID_HANDLE_VALUE) {
            DWORD wrote = 0;
            WriteFile(out, data, (DWORD)n, &wrote, nullptr);
        } else {
            body.append(data, n);
        }
        total += (double)n;
        if (progress) {
            std::lock_guard<std::mutex> lock(g_upd.mutex);
            g_upd.bytes_done = total;
            g_upd.bytes_total = (double)length;
        }
        return true;
    };

    HttpAnswer answer;
    HttpEnd end = http_request(host, path, call, answer);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (end == HttpEnd::no_session) {
        error = tr(Text::no_internet_text);
        return body;
    }
    if (!status_ok) {
        // no answer, or one that was refused above with its own message
        if (error.empty()) error = tr(Text::unreachable_text);
        return body;
    }
    if (length != 0 && total < (double)length && error.empty()) error = tr(Text::cut_short_text);
    // a bound that passed in a body of unknown length still ends the request as a failure
    if (end == HttpEnd::timed_out && error.empty()) error = tr(Text::unreachable_text);
    return body;
}
