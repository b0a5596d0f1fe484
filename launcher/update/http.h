// The one HTTPS request under http_get and the package download: extra headers, the
// answer's headers handed over before the body, the body in chunks, and bounds on waiting
// that hold even where WinHTTP's own time-outs do not.
#pragma once
#include <atomic>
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
};

enum class HttpEnd {
    complete,     // the body ended as the server ended it (the caller checks its length)
    no_session,   // WinHTTP could not be opened
    unreachable,  // connecting, sending or the answer's headers failed
    timed_out,    // a bound passed and the watchdog closed the request
    stopped,      // the caller's stop flag was raised and the watchdog closed the request
    read_failed,  // reading the body failed part-way
    declined,     // on_answer or on_bytes asked to end here
};

struct HttpCall {
    std::wstring headers;                               // extra request headers, each ending in "\r\n"
    uint32_t connect_ms = 0;                            // bound on connecting; 0: none of our own
    uint32_t silence_ms = 0;                            // bound on any wait for the answer or the next byte; 0: none
    uint32_t total_ms = 0;                              // bound on the whole request; 0: none
    const std::atomic<bool>* stop = nullptr;            // raised from another thread: close the request now
    std::function<bool(const HttpAnswer&)> on_answer;   // the final answer's headers; false: no body
    std::function<bool(const char*, size_t)> on_bytes;  // each chunk of the body; false: stop reading
};

HttpEnd http_request(const std::wstring& host, const std::wstring& path, const HttpCall& call, HttpAnswer& answer);
