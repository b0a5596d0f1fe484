// The launcher's only network code: one blocking HTTPS GET on WinHTTP, into memory or
// streamed to a file with progress. Every call opens and closes its own session: no
// connection reuse, no cookies, no retries.
#include "update/update.h"
#include <windows.h>
#include <winhttp.h>
#include <vector>

static const wchar_t* const kNoNet = L"No internet access.";
static const wchar_t* const kUnreachable = L"Could not reach GitHub. Check your internet connection.";

// Closes whatever handles of one request are open, in reverse order of opening.
struct HttpHandles {
    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;
    ~HttpHandles()
    {
        if (request) WinHttpCloseHandle(request);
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

std::string http_get(const std::wstring& host, const std::wstring& path, std::wstring& error,
                     const std::wstring& file, bool progress)
{
    std::string body;
    HttpHandles h;
    h.session = WinHttpOpen(L"DuskLauncher", WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                            WINHTTP_NO_PROXY_BYPASS, 0);
    if (!h.session) {
        error = kNoNet;
        return body;
    }
    h.connection = WinHttpConnect(h.session, host.c_str(), INTERNET_DEFAULT_HTTPS_PORT, 0);
    if (h.connection)
        h.request = WinHttpOpenRequest(h.connection, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                       WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
    if (h.request) {
        // follow redirects to any host, but never from TLS down to plain HTTP
        DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP;
        WinHttpSetOption(h.request, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    }
    bool sent = h.request &&
                WinHttpSendRequest(h.request, L"Accept: application/vnd.github+json\r\n", (DWORD)-1L,
                                   WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
                WinHttpReceiveResponse(h.request, nullptr);
    if (!sent) {
        if (error.empty()) error = kUnreachable;
        return body;
    }

    // the headers are those of the final answer, after any redirect
    DWORD status = query_number(h.request, WINHTTP_QUERY_STATUS_CODE);
    DWORD length = query_number(h.request, WINHTTP_QUERY_CONTENT_LENGTH);
    if (status != 200) {
        error = L"The update server answered " + std::to_wstring(status) + L".";
        return body;
    }

    HANDLE out = INVALID_HANDLE_VALUE;
    if (!file.empty()) {
        out = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out == INVALID_HANDLE_VALUE) {
            error = L"Could not write the download.";
            return body;
        }
    }

    // each chunk is read at the size WinHTTP has ready; the buffer only grows to the largest
    std::vector<char> chunk;
    double total = 0;
    for (;;) {
        DWORD ready = 0;
        if (!WinHttpQueryDataAvailable(h.request, &ready) || ready == 0) break;
        if (chunk.size() < ready) chunk.resize(ready);
        DWORD got = 0;
        if (!WinHttpReadData(h.request, chunk.data(), ready, &got) || got == 0) break;
        if (out != INVALID_HANDLE_VALUE) {
            DWORD wrote = 0;
            WriteFile(out, chunk.data(), got, &wrote, nullptr);
        } else {
            body.append(chunk.data(), got);
        }
        total += got;
        if (progress) {
            std::lock_guard<std::mutex> lock(g_upd.mutex);
            g_upd.bytes_done = total;
            g_upd.bytes_total = length;
        }
    }
    if (length != 0 && total < length && error.empty()) error = L"The download was cut short.";
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    return body;
}
