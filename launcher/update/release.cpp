// The release check: the thread that asks the release service for its latest release and
// picks the Windows package, the small JSON reader it uses, the installed version and how
// versions compare, and what the main loop does with the results the update workers post.
#include "update/update.h"
#include "update/download.h"
#include "install/install.h"
#include "menu/navigation.h"
#include "shell/shell.h"
#include <cwchar>
#include <cwctype>
#include <thread>
#include <vector>

static const char kPackageEnd[] = "-windows-x64.zip";  // 16 bytes, compared exactly
static const size_t kNotesBytes = 600;

// --- installed version ---

std::wstring read_text(const std::wstring& path)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return {};
    unsigned char buf[4096];
    DWORD got = 0;
    ReadFile(f, buf, sizeof buf, &got, nullptr);
    CloseHandle(f);
    // a text with the UTF-16LE mark is read as UTF-16LE; the UTF-8 mark is skipped, and any
    // other byte is one code unit
    if (got >= 2 && buf[0] == 0xFF && buf[1] == 0xFE) {
        std::wstring text;
        for (DWORD i = 2; i + 1 < got; i += 2) text += (wchar_t)(buf[i] | (buf[i + 1] << 8));
        return text;
    }
    DWORD skip = got >= 3 && buf[0] == 0xEF && buf[1] == 0xBB && buf[2] == 0xBF ? 3 : 0;
    return std::wstring(buf + skip, buf + got);
}

std::wstring version_text()
{
    std::wstring v = read_text(g_root + L"\\version.txt");
    while (!v.empty() && (v.back() == L' ' || v.back() == L'\r' || v.back() == L'\n')) v.pop_back();
    return v.empty() ? v : L"v" + v;
}

std::wstring check_value_text() { return L"Installed: " + version_text() + L". Your saves, settings and DLC are kept."; }

// Reads one number the way "%d" does: blanks skipped, a sign allowed, digits up to the
// first other character. False when there are no digits.
static bool scan_int(const wchar_t*& p, int64_t& out)
{
    const wchar_t* q = p;
    while (std::iswspace(*q)) q++;
    bool minus = false;
    if (*q == L'+' || *q == L'-') minus = *q++ == L'-';
    if (*q < L'0' || *q > L'9') return false;
    int64_t v = 0;
    while (*q >= L'0' && *q <= L'9') {
        if (v < 100000000000LL) v = v * 10 + (*q - L'0');
        q++;
    }
    out = minus ? -v : v;
    p = q;
    return true;
}

int32_t version_number(const std::wstring& text)
{
    const wchar_t* p = text.c_str();
    if (*p == L'v' || *p == L'V') p++;
    int64_t part[3] = {0, 0, 0};
    for (int i = 0; i < 3; i++) {
        if (i > 0) {
            if (*p != L'.') break;
            p++;
        }
        if (!scan_int(p, part[i])) break;
    }
    return (int32_t)(uint32_t)(uint64_t)(part[0] * 10000 + part[1] * 100 + part[2]);
}

// --- the answer of the release service ---

// The bytes of the string whose opening quote is at open, unescaped: \n, \r and \t become
// their control bytes, any other escaped byte stands for itself, \u is left as it is.
static std::string unescape_at(const std::string& text, size_t open)
{
    std::string out;
    size_t i = open + 1;
    while (i < text.size() && text[i] != '"') {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            char e = text[i + 1];
            out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
            i += 2;
        } else {
            out += c;
            i++;
        }
    }
    return out;
}

std::string json_str(const std::string& text, const std::string& key, size_t start, size_t* found_at)
{
    if (start > text.size()) return {};
    size_t at = text.find("\"" + key + "\"", start);
    if (at == std::string::npos) return {};
    size_t colon = text.find(':', at + key.size() + 2);
    if (colon == std::string::npos) return {};
    size_t open = text.find('"', colon + 1);
    if (open == std::string::npos) return {};
    if (found_at) *found_at = open;
    return unescape_at(text, open);
}

// Position just past the JSON string whose opening quote is at i.
static size_t skip_string(const std::string& t, size_t i)
{
    for (i++; i < t.size(); i++) {
        if (t[i] == '\\') i++;
        else if (t[i] == '"') return i + 1;
    }
    return t.size();
}

// The string value of member key of the innermost object around byte offset pos, looking
// only at that object's own members. Empty when it has none or its value is no string
// (the service writes "digest": null for assets it has not hashed).
static std::string object_member(const std::string& text, size_t pos, const std::string& key)
{
    std::vector<size_t> open;  // the objects that are open at i
    size_t i = 0;
    while (i < text.size() && i < pos) {
        char c = text[i];
        if (c == '"') {
            size_t end = skip_string(text, i);
            if (end > pos) break;  // pos lies inside this string
            i = end;
            continue;
        }
        if (c == '{') open.push_back(i);
        else if (c == '}' && !open.empty()) open.pop_back();
        i++;
    }
    if (open.empty()) return {};

    int depth = 0;
    bool at_key = true;  // the next string at depth 1 is a member name
    std::string name;
    for (i = open.back(); i < text.size(); i++) {
        char c = text[i];
        if (c == '"') {
            size_t end = skip_string(text, i);
            if (depth == 1) {
                if (at_key) name = unescape_at(text, i);
                else if (name == key) return unescape_at(text, i);
                at_key = false;
            }
            i = end - 1;
        } else if (c == '{' || c == '[') {
            depth++;
        } else if (c == '}' || c == ']') {
            if (--depth == 0) break;
        } else if (depth == 1 && c == ',') {
            at_key = true;
        }
    }
    return {};
}

// A UTF-8 text cut to at most n bytes, never inside a character.
static std::string cut_utf8(const std::string& s, size_t n)
{
    if (s.size() <= n) return s;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) n--;
    return s.substr(0, n);
}

ReleaseAnswer read_release(const std::string& answer)
{
    ReleaseAnswer r;
    r.tag = json_str(answer, "tag_name", 0, nullptr);
    size_t start = 0;
    for (;;) {
        size_t at = 0;
        std::string u = json_str(answer, "browser_download_url", start, &at);
        if (u.empty()) break;
        if (u.size() > 16 && u.compare(u.size() - 16, 16, kPackageEnd) == 0) {
            r.url = u;
            r.digest = object_member(answer, at, "digest");
            break;
        }
        start = at + 1;
    }
    r.notes = cut_utf8(json_str(answer, "body", 0, nullptr), kNotesBytes);
    return r;
}

// --- the check ---

static void check_thread()
{
    std::wstring error;
    std::string answer = http_get(kUpdateHost, kUpdatePath, error, L"", false);
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    g_upd.running = false;
    g_upd.finished = true;
    if (!error.empty()) {
        g_upd.ok = false;
        g_upd.error = error;
        return;
    }
    ReleaseAnswer r = read_release(answer);
    g_upd.latest = widen(r.tag);
    g_upd.url = widen(r.url);
    g_upd.digest = widen(r.digest);
    g_upd.notes = widen(r.notes);
    g_upd.ok = !r.tag.empty();
    if (r.tag.empty()) g_upd.error = L"GitHub did not say which version is the latest.";
}

// An update rewrites the release folder the installer is working in: not while it runs.
static bool refuse_while_installing()
{
    if (!installer_running()) return false;
    message(L"Update", L"The installation is still running. Let it finish, or stop it, before updating.");
    return true;
}

void check_for_updates()
{
    if (refuse_while_installing()) return;
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        if (g_upd.running) return;
        g_upd.finished = false;
        g_upd.ok = false;
        g_upd.applying = false;
        g_upd.error.clear();
        g_upd.latest.clear();
        g_upd.url.clear();
        g_upd.digest.clear();
        g_upd.notes.clear();
        g_upd.bytes_done = 0;
        g_upd.bytes_total = 0;
        g_upd.applying = false;
        g_upd.downloading = false;
        g_upd.stopped = false;
        g_upd.running = true;
        g_upd.status = L"Checking for updates";
    }
    g_mode = Mode::Updating;
    std::thread(check_thread).detach();
}

bool update_running()
{
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    return g_upd.running;
}

bool update_applying()
{
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    return g_upd.running && g_upd.applying;
}

void update_fail(const std::wstring& text)
{
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    g_upd.error = text;
    g_upd.running = false;
    g_upd.finished = true;
    g_upd.ok = false;
}

std::wstring path_safe_tag(const std::wstring& tag)
{
    // the update names its save backup after the tag: no separators or reserved characters
    // from the service may reach that path
    std::wstring out = tag;
    for (wchar_t& c : out)
        if (c < 0x20 || std::wcschr(L"\\/:*?\"<>|", c)) c = L'_';
    return out;
}

void apply_update()
{
    if (refuse_while_installing()) return;
    std::wstring url, tag, digest;
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        url = g_upd.url;
        tag = g_upd.latest;
        digest = g_upd.digest;
        g_upd.running = true;
        g_upd.finished = false;
        g_upd.applying = false;
        g_upd.error.clear();
        g_upd.applying = false;
        g_upd.downloading = true;
        g_upd.stopped = false;
        g_upd.rate = RateMeter();
    }
    g_mode = Mode::Updating;
    start_update_thread(url, tag, digest);
}

// --- taking a result (main loop) ---

void poll_update()
{
    bool ok, stopped, running;
    std::wstring status, error, latest, url;
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        running = g_upd.running;
        stopped = g_upd.finished && g_upd.stopped;
        if (stopped) g_upd.finished = false;
    }
    // a question asked over the panel returns to it, and goes once it no longer applies
    drop_stale_stop_question();
    if (g_mode == Mode::Menu && running && !g_download_stop) g_mode = Mode::Updating;
    if (stopped) return;  // Yes to "Stop the update?" has already gone back to the menu
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        if (!g_upd.finished) return;
        g_upd.finished = false;
        ok = g_upd.ok;
        status = g_upd.status;
        error = g_upd.error;
        latest = g_upd.latest;
        url = g_upd.url;
    }
    g_mode = Mode::Menu;

    if (!ok) {
        message(L"Update", error.empty() ? L"The update could not be completed." : error);
        return;
    }
    if (status == L"applied") {
        g_update_then_restart = true;
        std::wstring start_error;
        if (start_install(L"", start_error, L"")) {
            g_mode = Mode::Installing;
        } else {
            g_update_then_restart = false;
            message(L"Update", start_error);
        }
        return;
    }
    std::wstring installed = version_text();
    if (version_number(latest) <= version_number(installed)) {
        message(L"No update", L"You have the latest version (" + installed + L").");
    } else if (url.empty()) {
        message(L"Update", L"Version " + latest + L" is out, but it has no Windows package yet.");
    } else {
        confirm(L"Update to " + latest + L"?",
                L"You have " + installed +
                    L". Your saves, settings and DLC are kept, and a copy of your saves is made first. The game is "
                    L"then rebuilt where it changed, which takes a few minutes.",
                [] { apply_update(); });
    }
}
