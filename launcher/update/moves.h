// Changes of the release folder in several steps: the one executor that walks a plan of moves
// (update/journal.h), writing the journal before the steps it acts on, and the one recovery
// that a start runs before its menu, which takes a journal it finds forward or back. Any
// change that moves the player's files goes through here: an update, the saves put back.
#pragma once
#include "update/journal.h"
#include <atomic>
#include <cstdint>
#include <string>

// --- the seams of the tests ---
// Every file-system step of a change counts (a move, a folder made, the journal written, a
// file unpacked or copied); after the step numbered g_cut_after_step the process ends at once,
// as a kill would: no clean-up code runs. 0: never. Read from DUSK_CUT_AFTER_STEP at start.
extern uint64_t g_cut_after_step;
constexpr unsigned kCutExitCode = 86;
extern std::atomic<uint64_t> g_steps_taken;
// Called after every counted step with the path it changed; tests act there (a save written,
// a file held open, the disk filled). Empty but in tests.
extern void (*g_after_step)(const std::wstring& path);
void step_taken(const std::wstring& path);
// DUSK_CUT_AFTER_STEP of this process's environment, taken out of it so that the processes
// it starts do not inherit it; 0 when unset.
uint64_t cut_step_from_environment(const wchar_t* name = L"DUSK_CUT_AFTER_STEP");

// --- the executor ---

// Where a walk stopped: the step and the Windows error code of the call that failed.
struct StepFailure {
    size_t step = 0;
    uint32_t code = 0;
    std::wstring path;  // the path the failing call was about
};

// g_root\cache\changes.journal: the one change under way.
std::wstring journal_path();
// Walks the plan forward. A step that fails turns the walk back: what was done is undone and
// the journal goes, and failure says where and why. True when every step is done; the journal
// then stays (state forward) until finish_plan or undo_plan.
bool run_plan(Journal& j, StepFailure& failure);
// Undoes every step of the plan that was done, last first, then ends the change (its folders
// removed, the journal gone). A step that cannot be undone now is left for the next start,
// with the journal: false then.
bool undo_plan(Journal& j);
// Records the plan as done (false, and nothing more, when the journal cannot be written),
// removes its folders and, unless a staged program still waits, keeps or removes the journal.
bool finish_plan(Journal& j);

// Reads the journal of the change under way; false when there is none or it cannot be read.
bool load_journal(Journal& j);
// The same for a journal kept elsewhere (a previous release's).
bool load_journal_at(const std::wstring& path, Journal& j);

// --- starts ---

// What a start does, before its menu, with a change it finds unfinished: undoes one cut short,
// finishes one that is done. Gives the staged launcher of a finished update when it waits to
// take this one's place: the caller then lets go of the single instance, starts it with
// --finish-update and ends. Empty otherwise.
std::wstring settle_changes_at_start(const std::wstring& exe);
// The start of the staged launcher with --finish-update: once the old launcher has ended, its
// name is taken over by one rename, the change finished, and the launcher started again under
// its own name with --after-update.
void finish_launcher_swap(const std::wstring& staged_exe);
// The staged launcher of a finished update, waiting for the running one to end; empty when
// there is none.
std::wstring staged_launcher();
// A process that takes over: the program with one switch, in the release folder. False when
// it could not be started.
bool start_launcher(const std::wstring& exe, const wchar_t* switch_text);
