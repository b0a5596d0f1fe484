// The release check: the thread that asks the release service for its latest release, the
// installed version, and what the main loop does with the results the update workers post.
// The answer itself is read in update/release_answer.cpp.
#include "update/update.h"
#include "update/download.h"
#include "update/notes.h"
#include "install/install.h"
#include "menu/navigation.h"
#include "shell/log.h"
#include "shell/shell.h"
#include "texts/texts.h"
#include <cwchar>

// --- installed version ---

std::wstring read_text(const std::wstring& path)
{
    // shared for deletion too: an update renaming the file while it is read must not fail
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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

std::wstring version_text() { return version_text_of(release_path(kVersionFile)); }

std::wstring version_text_of(const std::wstring& file)
{
    std::wstring v = read_text(file);
    while (!v.empty() && (v.back() == L' ' || v.back() == L'\r' || v.back() == L'\n')) v.pop_back();
    return v.empty() ? v : L"v" + v;
}

std::wstring check_value_text() { return tr(Text::check_updates_value, {{L"version", version_text()}}); }

// --- the check ---

static void check_thread(uint64_t worker)
{
    std::wstring error;
    std::string answer = http_get(kUpdateHost, kUpdatePath, error, L"", false);
    if (!error.empty()) log_line(L"update check: " + error);
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    if (g_upd.worker != worker) return;  // stopped meanwhile: the answer is no one's now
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
    g_upd.signature_url = widen(r.signature_url);
    g_upd.notes = widen(r.notes);
    g_upd.ok = !r.tag.empty();
    if (r.tag.empty()) g_upd.error = tr(Text::no_tag_text);
    log_line(L"update check: " + std::to_wstring(answer.size()) + L" bytes of answer; the latest release is " +
             (r.tag.empty() ? std::wstring(L"not named") : g_upd.latest) + L", its Windows package " +
             (r.url.empty() ? std::wstring(L"none") : g_upd.url));
}

// An update rewrites the release folder the installer is working in: not while it runs.
static bool refuse_while_installing()
{
    if (!installer_running()) return false;
    message(tr(Text::update_title), tr(Text::installation_running_text));
    return true;
}

void forget_update_results(UpdateState& u)
{
    u.finished = false;
    u.ok = false;
    u.error.clear();
    u.latest.clear();
    u.url.clear();
    u.digest.clear();
    u.signature_url.clear();
    u.notes.clear();
    u.bytes_done = 0;
    u.bytes_total = 0;
    u.applying = false;
    u.downloading = false;
    u.done_text.clear();
    u.rate = RateMeter();
}

void check_for_updates()
{
    if (refuse_while_installing()) return;
    uint64_t worker;
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        if (g_upd.running) return;
        forget_update_results(g_upd);
        g_upd.running = true;
        g_upd.status = tr(Text::checking_for_updates);
        worker = ++g_upd.worker;
    }
    g_mode = Mode::Updating;
    start_worker([worker] { check_thread(worker); });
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

void update_fail(const std::wstring& text, uint64_t worker)
{
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    if (g_upd.worker != worker) return;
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
    UpdateOrder order;
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        order = {g_upd.url, g_upd.latest, g_upd.digest, g_upd.signature_url, ++g_upd.worker};
        g_upd.running = true;
        g_upd.finished = false;
        g_upd.applying = false;
        g_upd.error.clear();
        g_upd.downloading = true;
        g_upd.rate = RateMeter();
    }
    g_mode = Mode::Updating;
    start_update_thread(order);
}

// --- taking a result (main loop) ---

void poll_update()
{
    bool ok, running;
    std::wstring status, error, latest, url, notes, done;
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        running = g_upd.running;
    }
    // a question asked over the panel returns to it, and goes once it no longer applies
    drop_stale_stop_question();
    if (g_mode == Mode::Menu && running) g_mode = Mode::Updating;
    {
        std::lock_guard<std::mutex> lock(g_upd.mutex);
        if (!g_upd.finished) return;
        g_upd.finished = false;
        ok = g_upd.ok;
        status = g_upd.status;
        error = g_upd.error;
        latest = g_upd.latest;
        url = g_upd.url;
        notes = g_upd.notes;
        done = g_upd.done_text;
    }
    g_mode = Mode::Menu;
    std::wstring title = tr(g_update_title);
    g_update_title = Text::update_title;

    if (!ok) {
        message(title, error.empty() ? tr(Text::update_incomplete_text) : error);
        return;
    }
    if (!done.empty()) {
        message(title, done);
        return;
    }
    if (status == kAppliedStatus) {
        log_line(L"update: applied; the game is rebuilt where it changed");
        g_update_then_restart = true;
        std::wstring start_error;
        if (start_install(L"", start_error, L"")) {
            g_mode = Mode::Installing;
        } else {
            g_update_then_restart = false;
            message(title, start_error);
        }
        return;
    }
    std::wstring installed = version_text();
    if (version_number(latest) <= version_number(installed)) {
        message(tr(Text::no_update_title), tr(Text::latest_version_text, {{L"version", installed}}));
    } else if (url.empty()) {
        message(tr(Text::update_title), tr(Text::no_windows_package_yet, {{L"tag", latest}}));
    } else {
        confirm(tr(Text::offer_title, {{L"tag", latest}}), tr(Text::offer_text, {{L"version", installed}}),
                [] { apply_update(); });
        show_notes(plain_notes(notes));
    }
}
