// The one HTTPS request under http_get and the package download: extra headers, the
// answer's headers handed over before the body, the body in chunks, bounds on waiting and a
// stop that end the request at once, and the player's text for an answer that is not a 200.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

// The bounds on waiting, in milliseconds. Tests shorten them through the environment
// (DUSK_NET_CONNECT_MS and the others, see http.cpp); unset, they are the real ones.
struct NetBounds {
    uint32_t connect_ms;      // connecting to the server
    uint32_t check_ms;        // the release check's answer, all of it
    uint32_t silence_ms;      // a package answer during which no byte arrives
    uint32_t retry_first_ms;  // the wait before the first retry, doubling after
};
const NetBounds& net_bounds();

struct HttpAnswer {
    unsigned status = 0;
    uint64_t length = 0;  // Content-Length, 0 when missing
    std::string etag;
    std::string last_modified;
    std::string content_range;
    std::string rate_remaining;  // X-RateLimit-Remaining
    std::string rate_reset;      // X-RateLimit-Reset, seconds since 1970
    std::string retry_after;     // Retry-After, seconds or an HTTP date
};

enum class HttpEnd {
    complete,     // the body ended as the server ended it (the caller checks its length)
    no_session,   // WinHTTP could not be opened
    unreachable,  // connecting, sending or the answer's headers failed
    timed_out,    // a bound passed and the request was closed
    stopped,      // the caller asked to stop and the request was closed
    read_failed,  // reading the body failed part-way
    declined,     // on_answer or on_bytes asked to end here
};

struct HttpCall {
    std::wstring headers;                               // extra request headers, each ending in "\r\n"
    uint32_t connect_ms = 0;                            // WinHTTP's connect time-out; with silence_ms, also ours
    uint32_t silence_ms = 0;                            // bound on any wait for the answer or the next byte; 0: none
    uint32_t total_ms = 0;                              // bound on the whole request; 0: none
    std::function<bool()> stopped;                      // asked while waiting: true closes the request now
    std::function<bool(const HttpAnswer&)> on_answer;   // the final answer's headers; false: no body
    std::function<bool(const char*, size_t)> on_bytes;  // each chunk of the body; false: stop reading
};

HttpEnd http_request(const std::wstring& host, const std::wstring& path, const HttpCall& call, HttpAnswer& answer);

// The text for an answer that is not a 200: the service's limit on how often it is asked
// ("... Try again after 17:05."), a proxy that asks for a login, or "The update server
// answered 404.".
std::wstring answer_error_text(const HttpAnswer& answer);
// "17:05": the local time of a moment (seconds since 1970), rounded up to the minute.
std::wstring local_minute_text(int64_t when);
