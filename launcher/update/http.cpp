// The launcher's only network code: one blocking HTTPS request on WinHTTP, under http_get
// (into memory or streamed to a file with progress) and under the package download. Every
// call opens and closes its own session: no connection reuse, no cookies. No call waits
// without a bound: the time-outs are set on every handle, and a watchdog thread of the
// call's own closes the request when a bound passes or the caller asks to stop.
#include "update/http.h"
#include "update/update.h"
#include "shell/log.h"
#include "texts/texts.h"
#include <windows.h>
#include <winhttp.h>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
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

// --- the watchdog ---

// Wine does not honour WinHTTP's time-outs (a silent server kept a call waiting for minutes
// there), so every request has a watchdog: when its deadline passes, or the caller's stop
// flag goes up, it closes the request handle, which makes the blocked call return with an
// error. Whoever takes the handle out of the watch closes it; the other side never does.
struct Watch {
    std::mutex mutex;
    std::condition_variable wake;
    HINTERNET request = nullptr;
    uint64_t deadline = 0;  // GetTickCount64 time; 0: none
    uint64_t end_all = 0;   // the bound on the whole request; 0: none
    bool done = false;
    bool fired = false;
    const std::atomic<bool>* stop = nullptr;
};

static void push_deadline(Watch& w, uint32_t ms)
{
    if (ms == 0) return;
    std::lock_guard<std::mutex> lock(w.mutex);
    w.deadline = GetTickCount64() + ms;
}

static void watchdog(Watch* w)
{
    std::unique_lock<std::mutex> lock(w->mutex);
    while (!w->done) {
        uint64_t now = GetTickCount64();
        bool stop = w->stop && w->stop->load();
        bool late = (w->deadline && now >= w->deadline) || (w->end_all && now >= w->end_all);
        if (stop || late) {
            HINTERNET r = w->request;
            w->request = nullptr;
            w->fired = true;
            lock.unlock();
            if (r) WinHttpCloseHandle(r);
            return;
        }
        // a stop flag is looked at every 50 ms, so that Stop takes effect at once
        w->wake.wait_for(lock, std::chrono::milliseconds(50));
    }
}

// --- one request ---

// A call that ended on WinHTTP's own time-out: ERROR_WINHTTP_TIMEOUT, or the socket's
// WSAETIMEDOUT that Wine passes on in its place.
static void log_call_failure(const std::wstring& what, DWORD code)
{
    bool late = code == ERROR_WINHTTP_TIMEOUT || code == 10060;
    log_error(L"https: " + what + (late ? L" timed out" : L" failed"), code);
}

// Closes whatever handles of one request are open, in reverse order of opening; the
// request only if the watchdog has not taken it.
struct HttpHandles {
    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
    Watch watch;
    std::thread dog;
    ~HttpHandles()
    {
        HINTERNET r = nullptr;
        {
            std::lock_guard<std::mutex> lock(watch.mutex);
            watch.done = true;
            r = watch.request;
            watch.request = nullptr;
        }
        watch.wake.notify_all();
        if (dog.joinable()) dog.join();
        if (r) WinHttpCloseHandle(r);
        if (connection) WinHttpCloseHandle(connection);
        if (session) WinHttpCloseHandle(session);
    }
};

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

static std::string query_text(HINTERNET request, DWORD what)
{
    wchar_t buf[512] = {};
    DWORD size = sizeof buf - sizeof(wchar_t);
    if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, buf, &size, WINHTTP_NO_HEADER_INDEX))
        return {};
    std::string out;
    for (const wchar_t* p = buf; *p; p++) out += *p < 0x80 ? (char)*p : '?';  // header values are ASCII
    return out;
}

// The bounds, set on both kinds of handle WinHTTP takes them on. Where they hold (Windows)
// they end a wait before the watchdog needs to.
static void set_timeouts(HINTERNET h, const HttpCall& call)
{
    int connect = call.connect_ms ? (int)call.connect_ms : 15000;
    int wait = call.silence_ms ? (int)call.silence_ms : call.total_ms ? (int)call.total_ms : 30000;
    WinHttpSetTimeouts(h, connect, connect, wait, wait);
    DWORD response = (DWORD)wait;
    WinHttpSetOption(h, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &response, sizeof response);
}

HttpEnd http_request(const std::wstring& host, const std::wstring& path, const HttpCall& call, HttpAnswer& answer)
{
    HttpHandles h;
    h.session = WinHttpOpen(L"DuskLauncher", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                            WINHTTP_NO_PROXY_BYPASS, 0);
    if (!h.session) {
        log_error(L"https: WinHTTP could not be opened", GetLastError());
        return HttpEnd::no_session;
    }
    set_timeouts(h.session, call);
    h.connection = WinHttpConnect(h.session, host.c_str(), INTERNET_DEFAULT_HTTPS_PORT, 0);
    HINTERNET request = nullptr;
    if (h.connection)
        request = WinHttpOpenRequest(h.connection, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                     WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
    if (!request) {
        log_error(L"https: could not open a request to " + host, GetLastError());
        return HttpEnd::unreachable;
    }

    // follow redirects to any host, but never from TLS down to plain HTTP
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
    WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    set_timeouts(request, call);

    Watch& w = h.watch;
    w.request = request;
    w.stop = call.stop;
    uint64_t start = GetTickCount64();
    if (call.total_ms) w.end_all = start + call.total_ms;
    // until the answer's headers: connecting, then the silence bound (WinHTTP tells a
    // synchronous caller nothing in between, so the two add up here)
    if (call.silence_ms) w.deadline = start + call.connect_ms + call.silence_ms;
    h.dog = std::thread(watchdog, &w);
    auto closed = [&] {
        std::lock_guard<std::mutex> lock(w.mutex);
        return w.fired;
    };
    auto why_closed = [&] {
        if (call.stop && call.stop->load()) return HttpEnd::stopped;
        log_line(L"https: " + host + path + L" timed out after " + std::to_wstring(GetTickCount64() - start) +
                 L" ms; the request is closed");
        return HttpEnd::timed_out;
    };

    std::wstring headers = kAccept + call.headers;
    bool sent = WinHttpSendRequest(request, headers.c_str(), (DWORD)-1L, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
                WinHttpReceiveResponse(request, nullptr);
    DWORD code = sent ? 0 : GetLastError();
    if (closed()) return why_closed();
    if (!sent) {
        log_call_failure(L"reaching " + host, code);
        return HttpEnd::unreachable;
    }
    push_deadline(w, call.silence_ms);

    // the headers are those of the final answer, after any redirect
    answer.status = query_number(request, WINHTTP_QUERY_STATUS_CODE);
    answer.length = query_length(request);
    answer.etag = query_text(request, WINHTTP_QUERY_ETAG);
    answer.last_modified = query_text(request, WINHTTP_QUERY_LAST_MODIFIED);
    answer.content_range = query_text(request, WINHTTP_QUERY_CONTENT_RANGE);
    if (closed()) return why_closed();
    if (call.on_answer && !call.on_answer(answer)) return HttpEnd::declined;

    // each chunk is read at the size WinHTTP has ready; the buffer only grows to the largest
    std::vector<char> chunk;
    for (;;) {
        DWORD ready = 0;
        BOOL asked = WinHttpQueryDataAvailable(request, &ready);
        code = asked ? 0 : GetLastError();
        if (closed()) return why_closed();
        if (!asked) {
            log_call_failure(L"reading from " + host, code);
            return HttpEnd::read_failed;
        }
        if (ready == 0) return HttpEnd::complete;
        if (chunk.size() < ready) chunk.resize(ready);
        DWORD got = 0;
        BOOL read = WinHttpReadData(request, chunk.data(), ready, &got);
        code = read ? 0 : GetLastError();
        if (closed()) return why_closed();
        if (!read) {
            log_call_failure(L"reading from " + host, code);
            return HttpEnd::read_failed;
        }
        if (got == 0) return HttpEnd::complete;
        push_deadline(w, call.silence_ms);
        if (call.on_bytes && !call.on_bytes(chunk.data(), got)) return HttpEnd::declined;
    }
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
            error = tr(Text::server_answered_text, {{L"status", std::to_wstring(a.status)}});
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
