// The journal's text: one field a line, "key=value", UTF-8, ending in "end=" and the number
// of steps, so that a record cut short is never taken for a whole one. No Windows here.
#include "update/journal.h"
#include "update/zip.h"

// Turns a Journal into text for save_journal and reads it back for load_journal_at. Writing goes
// through the fields in a fixed order; the checks are on the reading side, where each line goes by
// its key to a small reader for its value, and one refusal refuses the whole text. Both sides must
// agree on this first line and on the keys, so a key added to the writer needs its branch in the
// reader too. Nothing is kept between calls.
static const char kJournalHead[] = "DuskLauncher journal 1";

// --- UTF-8 ---

static void put_code_point(std::string& out, uint32_t cp)
{
    // The first byte tells the length and each later one carries six bits: 0x20AC becomes E2 82
    // AC.
    if (cp < 0x80) {
        out += (char)cp;
    } else if (cp < 0x800) {
        out += (char)(0xC0 | (cp >> 6));
        out += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += (char)(0xE0 | (cp >> 12));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    } else {
        out += (char)(0xF0 | (cp >> 18));
        out += (char)(0x80 | ((cp >> 12) & 0x3F));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    }
}

// UTF-16 units (or, where wchar_t is wider, code points) as UTF-8; a lone surrogate becomes
// U+FFFD, which no path of ours holds.
static std::string utf8(const std::wstring& w)
{
    std::string out;
    for (size_t i = 0; i < w.size(); i++) {
        uint32_t c = (uint32_t)w[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size() && (uint32_t)w[i + 1] >= 0xDC00 &&
            (uint32_t)w[i + 1] <= 0xDFFF) {
            // A pair gives ten bits from each half above 0x10000: D83D DE00 is 0x10000 + 0xF400 +
            // 0x200 = 0x1F600. The ++i skips the second half, which would otherwise be taken for a
            // lone one.
            c = 0x10000 + ((c - 0xD800) << 10) + ((uint32_t)w[++i] - 0xDC00);
        } else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            c = 0xFFFD;
        }
        put_code_point(out, c);
    }
    return out;
}

// --- writing ---

static const char* state_name(JournalState s)
{
    switch (s) {
    case JournalState::forward:
        return "forward";
    case JournalState::back:
        return "back";
    case JournalState::done:
        return "done";
    }
    // Reached only by a value outside the enum; forward is a state that a start undoes.
    return "forward";
}

// Filled from the last digit back, so leading zeros stay: 0x1a2b gives "00001a2b", the eight
// digits read_hex32 insists on.
static std::string hex32(uint32_t v)
{
    static const char kHex[] = "0123456789abcdef";
    std::string s(8, '0');
    for (int i = 7; i >= 0; i--, v >>= 4) s[(size_t)i] = kHex[v & 15];
    return s;
}

std::string write_journal(const Journal& j)
{
    std::string t = std::string(kJournalHead) + "\n";
    t += "label=" + utf8(j.label) + "\n";
    t += std::string("state=") + state_name(j.state) + "\n";
    t += "done=" + std::to_string(j.done) + "\n";
    t += "reach=" + std::to_string(j.reach) + "\n";
    for (const JournalStep& s : j.steps) {
        // A tab parts the two paths because no Windows file name can hold one. The lines keep the
        // plan's order, which the walks forward and back depend on.
        if (s.kind == StepKind::move) t += "move=" + utf8(s.from) + "\t" + utf8(s.to) + "\n";
        else t += "folder=" + utf8(s.from) + "\n";
    }
    for (const std::wstring& r : j.remove) t += "remove=" + utf8(r) + "\n";
    if (j.has_program)
        t += "program=" + utf8(j.program.staged) + "\t" + utf8(j.program.name) + "\t" + std::to_string(j.program.size) +
             "\t" + hex32(j.program.crc) + "\n";
    // Left out when empty; the reader then leaves keep_as empty and the journal is deleted at the
    // end.
    if (!j.keep_as.empty()) t += "keep=" + utf8(j.keep_as) + "\n";
    t += "end=" + std::to_string(j.steps.size()) + "\n";
    return t;
}

// --- reading ---

static bool read_number(const std::string& s, uint64_t& out)
{
    if (s.empty() || s.size() > 19) return false;  // fits 64 bits, with room to spare
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (uint64_t)(c - '0');
    }
    out = v;
    return true;
}

static bool read_hex32(const std::string& s, uint32_t& out)
{
    if (s.size() != 8) return false;
    uint32_t v = 0;
    for (char c : s) {
        // Lower case only, as hex32 writes it.
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        v = (v << 4) | (uint32_t)d;
    }
    out = v;
    return true;
}

// A path inside the release folder, as the unpacking checks a package's names: no drive,
// stream, "..", device name or separator at either end.
static bool read_path(const std::string& s, std::wstring& out)
{
    std::wstring name, rel;
    bool is_dir = false;
    // A name the check would have to alter is refused, not corrected, so the path acted on is
    // exactly the one in the journal.
    if (!decode_utf8(s, name) || !safe_relative_path(name, rel, is_dir) || is_dir || rel != name) return false;
    out = rel;
    return true;
}

// Empty parts are kept, so the callers' counts catch a stray tab: "a\t\tb" gives three parts, and
// a move needs two.
static std::vector<std::string> split_tabs(const std::string& s)
{
    std::vector<std::string> parts;
    size_t at = 0;
    for (;;) {
        size_t tab = s.find('\t', at);
        parts.push_back(s.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) return parts;
        at = tab + 1;
    }
}

static bool read_label(const std::string& s, std::wstring& out)
{
    // The bytes are taken as unsigned, or those of a non-ASCII letter would be negative and
    // refused as control characters.
    for (unsigned char c : s)
        if (c < 0x20) return false;
    return decode_utf8(s, out);
}

bool read_journal(const std::string& text, Journal& out)
{
    // Filled apart from out, which is assigned only after the last check.
    Journal j;
    bool head = true, ended = false, seen_label = false, seen_state = false, seen_done = false, seen_reach = false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) return false;  // cut in the middle of a line
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (ended) return false;  // nothing after the end
        if (head) {
            if (line != kJournalHead) return false;
            head = false;
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos) return false;
        // Split at the first "=", so a value may hold more of them: "label=a=b" has the value
        // "a=b".
        std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "label") {
            if (seen_label || !read_label(value, j.label)) return false;
            seen_label = true;
        } else if (key == "state") {
            if (seen_state) return false;
            seen_state = true;
            if (value == "forward") j.state = JournalState::forward;
            else if (value == "back") j.state = JournalState::back;
            else if (value == "done") j.state = JournalState::done;
            else return false;
        } else if (key == "done") {
            if (seen_done || !read_number(value, j.done)) return false;
            seen_done = true;
        } else if (key == "reach") {
            if (seen_reach || !read_number(value, j.reach)) return false;
            seen_reach = true;
        } else if (key == "move") {
            std::vector<std::string> p = split_tabs(value);
            JournalStep s;
            if (p.size() != 2 || !read_path(p[0], s.from) || !read_path(p[1], s.to)) return false;
            j.steps.push_back(s);
        } else if (key == "folder") {
            JournalStep s;
            s.kind = StepKind::folder;
            if (!read_path(value, s.from)) return false;
            j.steps.push_back(s);
        } else if (key == "remove") {
            std::wstring r;
            if (!read_path(value, r)) return false;
            j.remove.push_back(r);
        } else if (key == "program") {
            std::vector<std::string> p = split_tabs(value);
            if (j.has_program || p.size() != 4 || !read_path(p[0], j.program.staged) ||
                !read_path(p[1], j.program.name) || !read_number(p[2], j.program.size) ||
                !read_hex32(p[3], j.program.crc))
                return false;
            j.has_program = true;
        } else if (key == "keep") {
            if (!j.keep_as.empty() || !read_path(value, j.keep_as)) return false;
        } else if (key == "end") {
            uint64_t n = 0;
            // Counts the moves and folders read so far, so a lost step line is noticed; lost
            // remove, program or keep lines are not counted.
            if (!read_number(value, n) || n != j.steps.size()) return false;
            ended = true;
        } else {
            // An unknown key may be a step this reader cannot undo, so it is not skipped.
            return false;
        }
    }
    if (!ended || !seen_label || !seen_state || !seen_done || !seen_reach) return false;
    // undo_plan walks steps down from reach - 1, so with 5 steps a reach of 7 would index past the
    // end of the vector.
    if (j.done > j.reach || j.reach > j.steps.size()) return false;
    out = j;
    return true;
}
