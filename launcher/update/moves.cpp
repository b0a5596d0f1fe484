// The executor of the journaled changes and the recovery at start. Every step is one rename
// or one folder made, whose effect a later look at the disk can tell: a move is done when its
// source is gone and its destination is there. So a walk cut anywhere is undone by walking
// back from the journal's reach, last step first, undoing only what the disk shows done; and
// the journal, flushed before the steps it covers, need not be written before every one.
#include "update/moves.h"
#include "update/apply.h"
#include "install/text.h"
#include "shell/log.h"
#include "shell/shell.h"
#include <windows.h>
#include <algorithm>
#include <map>
#include <cwchar>

// the journal is written before step 0, 1, 3, 7, ... and then every 4096 steps: a flush costs
// milliseconds, a rename a tenth of one
static const uint64_t kMostStepsPerWrite = 4096;
static const uint32_t kUndoTries = 5;  // a file the game or a scanner holds a moment
static const uint32_t kUndoRetryMs = 200;
static const uint32_t kSwapTries = 100;  // the old launcher closing: up to 10 s
static const uint32_t kSwapRetryMs = 100;
static const uint64_t kJournalLimit = 64 << 20;

void step_taken(const std::wstring& path)
{
    uint64_t n = ++g_steps_taken;
    if (g_cut_after_step != 0 && n == g_cut_after_step) TerminateProcess(GetCurrentProcess(), kCutExitCode);
    if (g_after_step) g_after_step(path);
}

uint64_t cut_step_from_environment(const wchar_t* name)
{
    wchar_t buf[32] = {};
    DWORD n = GetEnvironmentVariableW(name, buf, 32);
    if (n == 0 || n >= 32) return 0;
    SetEnvironmentVariableW(name, nullptr);
    return wcstoull(buf, nullptr, 10);
}

std::wstring journal_path() { return release_path(kCacheFolder, kJournalFile); }

static std::wstring full(const std::wstring& rel) { return join_path(g_root, rel); }

static bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

static std::wstring count_text(uint64_t n) { return std::to_wstring(n); }

// A relative path as the file system compares it: without case.
static std::wstring folded(std::wstring s)
{
    if (!s.empty()) CharUpperBuffW(&s[0], (DWORD)s.size());
    return s;
}

// --- the journal on disk ---

// Written beside, flushed, then renamed over the old one: a start finds the old journal or the
// new one, whole.
static bool save_journal(const Journal& j, uint32_t& code)
{
    std::string text = write_journal(j);
    std::wstring path = journal_path(), side = path + L".new";
    CreateDirectoryW(release_path(kCacheFolder).c_str(), nullptr);
    HANDLE f = CreateFileW(side.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        code = GetLastError();
        return false;
    }
    DWORD wrote = 0;
    bool ok =
        WriteFile(f, text.data(), (DWORD)text.size(), &wrote, nullptr) && wrote == text.size() && FlushFileBuffers(f);
    if (!ok) code = GetLastError();
    CloseHandle(f);
    if (ok && !MoveFileExW(side.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        code = GetLastError();
        ok = false;
    }
    if (!ok) {
        DeleteFileW(side.c_str());
        log_error(L"could not write the journal " + path, code);
        return false;
    }
    step_taken(path);
    return true;
}

bool load_journal(Journal& j) { return load_journal_at(journal_path(), j); }

bool load_journal_at(const std::wstring& path, Journal& j)
{
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    std::string text;
    bool ok = GetFileSizeEx(f, &size) && size.QuadPart >= 0 && (uint64_t)size.QuadPart <= kJournalLimit;
    if (ok) {
        text.resize((size_t)size.QuadPart);
        DWORD got = 0;
        ok = text.empty() || (ReadFile(f, &text[0], (DWORD)text.size(), &got, nullptr) && got == text.size());
    }
    CloseHandle(f);
    return ok && read_journal(text, j);
}

// The journal goes, or, for a change done, is kept where the plan says (the previous release
// keeps the update's, which tells what it replaced).
static void put_journal_away(const Journal& j, bool done)
{
    std::wstring path = journal_path();
    if (!done || j.keep_as.empty()) {
        DeleteFileW(path.c_str());
    } else {
        std::wstring kept = full(j.keep_as);
        SetFileAttributesW(kept.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!MoveFileExW(path.c_str(), kept.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            log_error(L"could not keep the journal as " + kept, GetLastError());
            DeleteFileW(path.c_str());
        }
    }
    step_taken(path);
}

// The folders a change names go once it has ended, and its journal. An undone change loses its
// journal first: a second walk back, after those folders have gone, could take a restored
// file for one still to move back. A done one keeps it to the last, for what still waits.
static void remove_folders(const Journal& j)
{
    for (const std::wstring& r : j.remove) {
        if (!exists(full(r))) continue;
        remove_folder(full(r));
        step_taken(full(r));
    }
}

static void end_change(const Journal& j, bool done)
{
    if (!done) put_journal_away(j, false);
    remove_folders(j);
    if (done) put_journal_away(j, true);
}

// --- steps ---

static uint32_t do_step(const JournalStep& s)
{
    std::wstring from = full(s.from);
    if (s.kind == StepKind::folder) {
        if (CreateDirectoryW(from.c_str(), nullptr) || dir_exists(from)) return 0;
        return GetLastError();
    }
    // a rename on one volume, never a copy, and never over something that is there
    if (MoveFileExW(from.c_str(), full(s.to).c_str(), 0)) return 0;
    DWORD code = GetLastError();
    return code ? code : ERROR_GEN_FAILURE;
}

enum class Undo { nothing, done, failed };

// known_done: the journal says the step was done (it lies before its done count); comes_back:
// an earlier step moved its destination away, so undoing that one brings a file there again.
static Undo undo_step(const JournalStep& s, bool known_done, bool comes_back, uint32_t& code)
{
    std::wstring from = full(s.from);
    if (s.kind == StepKind::folder) {
        // removed only while empty: what something else put there stays
        if (!dir_exists(from)) return Undo::nothing;
        return RemoveDirectoryW(from.c_str()) ? Undo::done : Undo::nothing;
    }
    std::wstring to = full(s.to);
    if (!exists(to)) return Undo::nothing;  // never done, or gone from both places
    if (exists(from)) {
        // never done, and what is at its destination is another's; or undone already, by a walk
        // back cut short, and what is at its destination came back with an earlier step
        if (!known_done || comes_back) return Undo::nothing;
        // done, and its place taken since: what was moved stays where it is, and so does the
        // journal, so that no folder of the plan is removed with it
        code = ERROR_ALREADY_EXISTS;
        return Undo::failed;
    }
    // a staging folder removed once the change was done is made again, to take its files back
    for (size_t at = s.from.find(L'\\'); at != std::wstring::npos; at = s.from.find(L'\\', at + 1))
        CreateDirectoryW(full(s.from.substr(0, at)).c_str(), nullptr);
    for (uint32_t t = 0;; t++) {
        if (MoveFileExW(to.c_str(), from.c_str(), 0)) return Undo::done;
        code = GetLastError();
        bool held = code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED || code == ERROR_LOCK_VIOLATION;
        if (!held || t + 1 == kUndoTries) return Undo::failed;
        Sleep(kUndoRetryMs);
    }
}

static std::wstring step_text(const Journal& j, size_t i)
{
    const JournalStep& s = j.steps[i];
    std::wstring what = s.kind == StepKind::move ? L"moving " + s.from + L" to " + s.to : L"making " + s.from;
    return L"\"" + j.label + L"\" step " + count_text(i + 1) + L" of " + count_text(j.steps.size()) + L" (" + what +
           L")";
}

// --- walks ---

bool run_plan(Journal& j, StepFailure& failure)
{
    log_line(L"change \"" + j.label + L"\": " + count_text(j.steps.size()) + L" steps");
    j.state = JournalState::forward;
    uint64_t batch = 1;
    for (size_t i = (size_t)j.done; i < j.steps.size(); i++) {
        if (i >= j.reach) {
            j.done = i;
            j.reach = std::min<uint64_t>(j.steps.size(), i + batch);
            batch = std::min(batch * 2, kMostStepsPerWrite);
            uint32_t code = 0;
            if (!save_journal(j, code)) {
                failure = {i, code, journal_path()};
                j.reach = i;  // nothing from here on was acted on
                undo_plan(j);
                return false;
            }
        }
        if (uint32_t code = do_step(j.steps[i])) {
            failure = {i, code, full(j.steps[i].from)};
            log_error(L"could not go on with " + step_text(j, i), code);
            j.done = i;
            undo_plan(j);
            return false;
        }
        step_taken(full(j.steps[i].kind == StepKind::move ? j.steps[i].to : j.steps[i].from));
    }
    j.done = j.steps.size();
    return true;
}

bool undo_plan(Journal& j)
{
    log_line(L"change \"" + j.label + L"\": undoing steps 1 to " + count_text(j.reach));
    j.state = JournalState::back;
    uint32_t code = 0;
    // on a full disk this fails: the journal there still says forward, which a start undoes too
    save_journal(j, code);
    // where each path is first moved from, by the plan's order
    std::map<std::wstring, size_t> first_from;
    for (size_t k = 0; k < j.steps.size(); k++)
        if (j.steps[k].kind == StepKind::move) first_from.emplace(folded(j.steps[k].from), k);
    size_t undone = 0, left = 0;
    for (size_t i = (size_t)j.reach; i-- > 0;) {
        auto earlier = first_from.find(folded(j.steps[i].to));
        bool comes_back = earlier != first_from.end() && earlier->second < i;
        switch (undo_step(j.steps[i], i < j.done, comes_back, code)) {
        case Undo::nothing:
            break;
        case Undo::done:
            undone++;
            step_taken(full(j.steps[i].from));
            break;
        case Undo::failed:
            left++;
            log_error(L"could not undo " + step_text(j, i), code);
            break;
        }
    }
    log_line(L"change \"" + j.label + L"\": " + count_text(undone) + L" steps undone" +
             (left ? L", " + count_text(left) + L" left for the next start" : L""));
    if (left) return false;
    j.done = j.reach = 0;
    end_change(j, false);
    return true;
}

bool finish_plan(Journal& j)
{
    j.state = JournalState::done;
    j.done = j.reach = j.steps.size();
    uint32_t code = 0;
    if (!save_journal(j, code)) return false;
    remove_folders(j);
    if (!j.has_program) put_journal_away(j, true);
    log_line(
        L"change \"" + j.label + L"\" done" +
        (j.has_program ? L"; " + j.program.staged + L" takes the name " + j.program.name + L" at the restart" : L""));
    return true;
}

// --- the staged launcher ---

static bool program_is_whole(const std::wstring& path, const StagedProgram& p)
{
    uint64_t size = 0;
    uint32_t crc = 0;
    return file_size_and_crc(path, size, crc) && size == p.size && crc == p.crc;
}

static bool same_path(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), (int)a.size(), b.c_str(), (int)b.size(), TRUE) == CSTR_EQUAL;
}

std::wstring staged_launcher()
{
    Journal j;
    if (!load_journal(j) || j.state != JournalState::done || !j.has_program) return {};
    std::wstring staged = full(j.program.staged);
    return file_exists(staged) ? staged : std::wstring();
}

bool start_launcher(const std::wstring& exe, const wchar_t* switch_text)
{
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::wstring command_line = quote(exe) + L" " + switch_text;
    if (!CreateProcessW(exe.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, g_root.c_str(), &si,
                        &pi)) {
        log_error(L"could not start " + exe, GetLastError());
        return false;
    }
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    log_line(L"started " + exe + L" " + switch_text);
    return true;
}

// A staged launcher no journal waits for is what an older launcher's update left.
static void remove_stray_staged_launcher(const std::wstring& exe)
{
    std::wstring staged = exe + kStagedLauncher;
    if (!file_exists(staged)) return;
    SetFileAttributesW(staged.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileW(staged.c_str())) log_line(L"removed " + staged + L", which no update waits for");
}

std::wstring settle_changes_at_start(const std::wstring& exe)
{
    if (!file_exists(journal_path())) {
        remove_stray_staged_launcher(exe);
        clear_update_leftovers();
        return {};
    }
    Journal j;
    if (!load_journal(j)) {
        // not ours to act on: set aside, so that it holds up nothing, and said
        std::wstring aside = journal_path() + L".unreadable";
        MoveFileExW(journal_path().c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING);
        log_line(L"start: the journal " + journal_path() + L" cannot be read; set aside as " + aside +
                 L", the release folder left as it is");
        return {};
    }
    if (j.state != JournalState::done) {
        log_line(L"start: the change \"" + j.label + L"\" was cut short after step " + count_text(j.done) + L" of " +
                 count_text(j.steps.size()) + L"; undoing it");
        undo_plan(j);
        return {};
    }
    if (!j.has_program) {
        log_line(L"start: the change \"" + j.label + L"\" was done; finishing it");
        end_change(j, true);
        return {};
    }
    std::wstring staged = full(j.program.staged), name = full(j.program.name);
    // (started itself without the switch, it hands over to itself with it all the same)
    if (program_is_whole(staged, j.program)) {
        log_line(L"start: the new launcher " + staged + L" waits for this one to end; handing over to it");
        return staged;
    }
    if (program_is_whole(name, j.program)) {
        log_line(L"start: the change \"" + j.label + L"\" was done and the new launcher is in place; finishing it");
        end_change(j, true);
        return {};
    }
    // checked whole when the update was, gone or changed since: a mix is not left behind
    log_line(L"start: the new launcher " + staged +
             L" is missing or changed (security software may have removed it); "
             L"undoing the change \"" +
             j.label + L"\"");
    j.reach = j.steps.size();
    undo_plan(j);
    return {};
}

void finish_launcher_swap(const std::wstring& staged_exe)
{
    Journal j;
    if (!load_journal(j) || j.state != JournalState::done || !j.has_program ||
        !same_path(full(j.program.staged), staged_exe)) {
        log_line(L"finishing an update: no journal waits for " + staged_exe + L"; nothing done");
        return;
    }
    std::wstring name = full(j.program.name);
    DWORD code = 0;
    bool swapped = false;
    // the old launcher's file cannot be replaced while it runs: it is closing now
    for (uint32_t t = 0; t < kSwapTries && !swapped; t++) {
        if (t > 0) Sleep(kSwapRetryMs);
        // the system refuses to replace a read-only or hidden file
        DWORD attrs = GetFileAttributesW(name.c_str());
        if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN)))
            SetFileAttributesW(name.c_str(), attrs & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
        swapped = MoveFileExW(staged_exe.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (!swapped) code = GetLastError();
    }
    if (!swapped) {
        log_error(L"finishing an update: " + staged_exe + L" could not take the name " + name, code);
        return;
    }
    step_taken(name);
    log_line(L"finishing an update: the new launcher is " + name);
    end_change(j, true);
    start_launcher(name, kAfterUpdateSwitch);
}
