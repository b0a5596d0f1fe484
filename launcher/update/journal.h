// The journal of a change of the release folder in several steps (an update, a going back):
// the plan as data, what moves where and in what order, and how far it got. Plain C++ over
// text, no Windows, so the tests and the fuzz target call the reader and the writer directly.
// The executor that walks a plan is update/moves.cpp.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// One step of a plan. Paths are relative to the release folder, segments joined by "\".
enum class StepKind {
    move,    // from is renamed to; undone by renaming it back
    folder,  // from is made as an empty folder; undone by removing it while it is empty
};
struct JournalStep {
    StepKind kind = StepKind::move;
    std::wstring from;
    std::wstring to;  // empty for a folder
};

enum class JournalState {
    forward,  // being done; a journal found in this state at a start is undone
    back,     // being undone; a start goes on undoing it
    done,     // every step done and checked; a start finishes what is left (below)
};

// A program that takes another's name once that one has ended (the running launcher): the
// staged file is whole when it has size bytes with that CRC-32.
struct StagedProgram {
    std::wstring staged;
    std::wstring name;
    uint64_t size = 0;
    uint32_t crc = 0;
};

struct Journal {
    std::wstring label;  // what the change is, for the log: "update to v0.0.8"
    JournalState state = JournalState::forward;
    uint64_t done = 0;   // the steps before it are done
    uint64_t reach = 0;  // no step from it on has been acted on: the journal is written again first
    std::vector<JournalStep> steps;
    std::vector<std::wstring> remove;  // folders removed once the change has ended, either way
    bool has_program = false;          // a staged program waits for the name it replaces
    StagedProgram program;
    std::wstring keep_as;  // where the journal is kept once finished; empty: it goes
};

std::string write_journal(const Journal& j);
// False for a missing, damaged or foreign text, or one with a path that could leave the
// release folder; out is then left as it was.
bool read_journal(const std::string& text, Journal& out);
