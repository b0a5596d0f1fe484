// The journal of a change of the release folder (cache\changes.journal, a file a crash, a
// disk or a hand may have left in any state): what the reader takes is a plan the executor
// can walk without leaving the release folder, and it writes back to the same.
#include "update/journal.h"
#include "update/zip.h"
#include <cstdlib>
#include <string>

static void check_path(const std::wstring& p)
{
    std::wstring rel;
    bool is_dir = false;
    // every path is one the unpacking would accept as it stands: relative, no "..", no drive
    if (!safe_relative_path(p, rel, is_dir) || is_dir || rel != p) abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text((const char*)data, size);
    Journal j;
    if (!read_journal(text, j)) return 0;
    if (j.done > j.reach || j.reach > j.steps.size()) abort();
    for (const JournalStep& s : j.steps) {
        check_path(s.from);
        if (s.kind == StepKind::move) check_path(s.to);
        else if (!s.to.empty()) abort();
    }
    for (const std::wstring& r : j.remove) check_path(r);
    if (j.has_program) {
        check_path(j.program.staged);
        check_path(j.program.name);
    }
    if (!j.keep_as.empty()) check_path(j.keep_as);
    for (wchar_t c : j.label)
        if (c < 0x20) abort();
    // what was read writes back to a journal that reads the same and writes the same again
    std::string again = write_journal(j);
    Journal k;
    if (!read_journal(again, k) || write_journal(k) != again) abort();
    return 0;
}
