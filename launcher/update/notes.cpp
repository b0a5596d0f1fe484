// The release's notes reduced from Markdown to plain text, line by line and then within each
// line, every pass a single walk: a marker is taken as markup only when what closes it is
// found by a look-up (the next of each marker is known for every position), never by a search
// that could run to the end of the text again and again.
#include "update/notes.h"
#include <algorithm>
#include <array>
#include <vector>

static const wchar_t kBullet[] = L"\u2022 ";
static const wchar_t kEllipsis = L'\u2026';
static const size_t kWordCutReach = 40;  // how far back a cut looks for a space

static bool is_space(wchar_t c) { return c == L' ' || c == L'\t'; }
static bool is_alnum(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c > 0x7F;
}
static bool is_ascii_punct(wchar_t c)
{
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

// Characters that are no text to show: controls (but the line feed), and the marks that turn
// the direction of what follows, which could make a line read as something it is not.
static bool is_dropped(wchar_t c)
{
    return (c < 0x20 && c != L'\n') || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0xFEFF;
}

// --- the whole text ---

// Line ends as line feeds, tabs as a space, what is no text gone, HTML comments gone (one
// that does not close stays), at most kNotesRead characters of the input.
static std::wstring cleaned(const std::wstring& md)
{
    size_t n = std::min(md.size(), kNotesRead);
    if (n < md.size() && n > 0 && md[n - 1] >= 0xD800 && md[n - 1] <= 0xDBFF) n--;
    std::wstring t;
    t.reserve(n);
    for (size_t i = 0; i < n; i++) {
        wchar_t c = md[i];
        if (c == L'\r') {
            t += L'\n';
            if (i + 1 < n && md[i + 1] == L'\n') i++;
        } else if (c == L'\t') {
            t += L' ';
        } else if (!is_dropped(c)) {
            t += c;
        }
    }
    std::wstring out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size();) {
        if (t.compare(i, 4, L"<!--") == 0) {
            size_t end = t.find(L"-->", i + 4);
            if (end == std::wstring::npos) {  // never closed: the rest is text
                out.append(t, i, std::wstring::npos);
                break;
            }
            i = end + 3;
            continue;
        }
        out += t[i++];
    }
    return out;
}

// --- within a line ---

// For every position of a line, where the next of each marker starts (npos for none).
struct NextMarks {
    enum { star, under, close_bracket, close_paren, gt, space, star2, under2, tilde2, kinds };
    std::vector<std::array<size_t, kinds>> at;
    explicit NextMarks(const std::wstring& s) : at(s.size() + 2)
    {
        at[s.size()].fill(std::wstring::npos);
        at[s.size() + 1].fill(std::wstring::npos);
        for (size_t i = s.size(); i-- > 0;) {
            at[i] = at[i + 1];
            wchar_t c = s[i], d = i + 1 < s.size() ? s[i + 1] : 0;
            if (c == L'*') at[i][star] = i;
            if (c == L'_') at[i][under] = i;
            if (c == L']') at[i][close_bracket] = i;
            if (c == L')') at[i][close_paren] = i;
            if (c == L'>') at[i][gt] = i;
            if (c == L' ') at[i][space] = i;
            if (c == L'*' && d == L'*') at[i][star2] = i;
            if (c == L'_' && d == L'_') at[i][under2] = i;
            if (c == L'~' && d == L'~') at[i][tilde2] = i;
        }
    }
    size_t next(int kind, size_t from) const { return from < at.size() ? at[from][kind] : std::wstring::npos; }
};

// The runs of backticks of a line, and for each the next run of the same length: what closes
// a code span that it opens.
struct TickRuns {
    std::vector<std::pair<size_t, size_t>> runs;  // where each starts, and its length
    std::vector<size_t> run_at;                   // for the first backtick of a run, its number
    std::vector<size_t> next_same;
    explicit TickRuns(const std::wstring& s) : run_at(s.size(), std::wstring::npos)
    {
        for (size_t i = 0; i < s.size();) {
            if (s[i] != L'`') {
                i++;
                continue;
            }
            size_t k = i;
            while (k < s.size() && s[k] == L'`') k++;
            run_at[i] = runs.size();
            runs.push_back({i, k - i});
            i = k;
        }
        next_same.assign(runs.size(), std::wstring::npos);
        std::vector<size_t> nearest(s.size() + 1, std::wstring::npos);  // by length, the nearest run after
        for (size_t r = runs.size(); r-- > 0;) {
            next_same[r] = nearest[runs[r].second];
            nearest[runs[r].second] = r;
        }
    }
};

static const struct {
    const wchar_t* name;
    wchar_t c;
} kEntities[] = {{L"&amp;", L'&'},  {L"&lt;", L'<'},   {L"&gt;", L'>'},
                 {L"&quot;", L'"'}, {L"&#39;", L'\''}, {L"&nbsp;", L' '}};

// Emphasis, code, links, images and escapes of one line reduced to their text. A marker
// whose closer is not where the look-up says is an ordinary character.
static std::wstring inline_text(const std::wstring& s)
{
    const size_t npos = std::wstring::npos, n = s.size();
    NextMarks m(s);
    TickRuns ticks(s);
    std::vector<char> drop(n + 1, 0);  // closers found for an opener taken as markup
    std::wstring out;
    out.reserve(n);
    auto before = [&](size_t i) { return i > 0 ? s[i - 1] : L' '; };
    auto after = [&](size_t i) { return i < n ? s[i] : L' '; };
    for (size_t i = 0; i < n;) {
        wchar_t c = s[i];
        if (drop[i]) {
            i++;
            continue;
        }
        if (c == L'\\' && i + 1 < n && is_ascii_punct(s[i + 1])) {
            out += s[i + 1];
            i += 2;
            continue;
        }
        if (c == L'`' && ticks.run_at[i] != npos) {  // (an escape may have taken a run's first)
            size_t run = ticks.run_at[i], close = ticks.next_same[run];
            size_t len = ticks.runs[run].second;
            if (close != npos) {  // the content as it stands, markers and all
                size_t from = i + len, to = ticks.runs[close].first;
                out.append(s, from, to - from);
                i = to + len;
            } else {
                out.append(len, L'`');
                i += len;
            }
            continue;
        }
        bool image = c == L'!' && i + 1 < n && s[i + 1] == L'[';
        if (c == L'[' || image) {
            size_t open = image ? i + 1 : i;
            size_t j = m.next(NextMarks::close_bracket, open + 1);
            size_t end = npos;
            if (j != npos && j + 1 < n && s[j + 1] == L'(') end = m.next(NextMarks::close_paren, j + 2);
            else if (j != npos && j + 1 < n && s[j + 1] == L'[') end = m.next(NextMarks::close_bracket, j + 2);
            // the text stays, where it leads goes; a closer another opener has taken is not ours
            if (end != npos && !drop[j]) {
                std::fill(drop.begin() + (long)j, drop.begin() + (long)end + 1, 1);
                i = open + 1;
                continue;
            }
        }
        if (c == L'<' && (s.compare(i + 1, 7, L"http://") == 0 || s.compare(i + 1, 8, L"https://") == 0 ||
                          s.compare(i + 1, 7, L"mailto:") == 0)) {
            size_t gt = m.next(NextMarks::gt, i + 1), sp = m.next(NextMarks::space, i + 1);
            if (gt != npos && gt < sp) {
                out.append(s, i + 1, gt - i - 1);
                i = gt + 1;
                continue;
            }
        }
        if ((c == L'*' || c == L'_' || c == L'~') && i + 1 < n && s[i + 1] == c) {
            int kind = c == L'*' ? NextMarks::star2 : c == L'_' ? NextMarks::under2 : NextMarks::tilde2;
            size_t j = m.next(kind, i + 2);
            bool word_edge = c != L'_' || (!is_alnum(before(i)) && (j == npos || !is_alnum(after(j + 2))));
            if (j != npos && j > i + 2 && !drop[j] && !is_space(s[i + 2]) && !is_space(s[j - 1]) && word_edge) {
                drop[j] = drop[j + 1] = 1;
            } else {
                out.append(2, c);
            }
            i += 2;
            continue;
        }
        if (c == L'*' || c == L'_') {
            size_t j = m.next(c == L'*' ? NextMarks::star : NextMarks::under, i + 1);
            bool word_edge = c != L'_' || (!is_alnum(before(i)) && (j == npos || !is_alnum(after(j + 1))));
            if (j != npos && j > i + 1 && !drop[j] && !is_space(s[i + 1]) && !is_space(s[j - 1]) && word_edge)
                drop[j] = 1;
            else out += c;
            i++;
            continue;
        }
        if (c == L'&') {
            bool decoded = false;
            for (const auto& e : kEntities) {
                std::wstring name = e.name;
                if (s.compare(i, name.size(), name) == 0) {
                    out += e.c;
                    i += name.size();
                    decoded = true;
                    break;
                }
            }
            if (decoded) continue;
        }
        out += c;
        i++;
    }
    return out;
}

// --- the lines ---

static size_t indent_of(const std::wstring& line)
{
    size_t k = 0;
    while (k < line.size() && line[k] == L' ') k++;
    return k;
}

// A line of three or more of one of - * _ (spaces between allowed), or of = (a heading's
// underline): no words to show.
static bool is_rule(const std::wstring& line)
{
    wchar_t mark = 0;
    size_t count = 0;
    for (wchar_t c : line) {
        if (c == L' ') continue;
        if (c != L'-' && c != L'*' && c != L'_' && c != L'=') return false;
        if (mark && c != mark) return false;
        mark = c;
        count++;
    }
    return count >= 3;
}

// ``` or ~~~ (three or more), its length, or 0.
static size_t fence_of(const std::wstring& line, size_t from, wchar_t& mark)
{
    if (from >= line.size() || (line[from] != L'`' && line[from] != L'~')) return 0;
    size_t k = from;
    while (k < line.size() && line[k] == line[from]) k++;
    if (k - from < 3) return 0;
    mark = line[from];
    return k - from;
}

static bool is_reference_definition(const std::wstring& line, size_t from)
{
    if (from >= line.size() || line[from] != L'[') return false;
    size_t close = line.find(L"]:", from + 1);
    return close != std::wstring::npos && close > from + 1;
}

static std::wstring trimmed_end(std::wstring s)
{
    while (!s.empty() && s.back() == L' ') s.pop_back();
    return s;
}

// The line as plain text, or empty for a line of markup alone.
static std::wstring plain_line(const std::wstring& line)
{
    size_t at = indent_of(line);
    // quotes: the markers go, the words stay
    while (at < line.size() && line[at] == L'>') {
        at++;
        while (at < line.size() && line[at] == L' ') at++;
    }
    if (at >= line.size()) return L"";
    if (is_rule(line.substr(at)) || is_reference_definition(line, at)) return L"";
    if (line[at] == L'#') {
        size_t hashes = 0;
        while (at + hashes < line.size() && line[at + hashes] == L'#') hashes++;
        if (hashes <= 6 && (at + hashes == line.size() || line[at + hashes] == L' ')) {
            std::wstring title = trimmed_end(line.substr(at + hashes));
            size_t closing = title.size();
            while (closing > 0 && title[closing - 1] == L'#') closing--;
            if (closing == 0 || title[closing - 1] == L' ') title = trimmed_end(title.substr(0, closing));
            size_t lead = indent_of(title);
            return inline_text(title.substr(lead));
        }
    }
    std::wstring nesting((indent_of(line) / 2) * 2, L' ');
    if ((line[at] == L'-' || line[at] == L'*' || line[at] == L'+') && at + 1 < line.size() && line[at + 1] == L' ')
        return nesting + kBullet + inline_text(trimmed_end(line.substr(at + 2 + indent_of(line.substr(at + 2)))));
    return nesting + inline_text(trimmed_end(line.substr(at)));
}

// --- the cut ---

static std::wstring cut_to_shown(std::wstring text)
{
    if (text.size() <= kNotesShown) return text;
    size_t k = kNotesShown - 1;  // room for the ellipsis
    if (text[k - 1] >= 0xD800 && text[k - 1] <= 0xDBFF) k--;
    if (text[k] != L' ' && text[k] != L'\n') {
        size_t space = text.find_last_of(L" \n", k);
        if (space != std::wstring::npos && k - space <= kWordCutReach) k = space;
    }
    text.resize(k);
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\n')) text.pop_back();
    return text + kEllipsis;
}

std::wstring plain_notes(const std::wstring& markdown)
{
    std::wstring text = cleaned(markdown), out;
    wchar_t fence = 0;
    size_t fence_len = 0;
    bool blank = true;  // the last line given out was blank, or nothing was given out yet
    for (size_t at = 0; at <= text.size();) {
        size_t end = text.find(L'\n', at);
        if (end == std::wstring::npos) end = text.size();
        std::wstring line = text.substr(at, end - at);
        at = end + 1;
        std::wstring shown;
        wchar_t mark = 0;
        size_t len = fence_of(line, std::min<size_t>(indent_of(line), 3), mark);
        bool is_markup = false;
        if (fence) {
            if (len >= fence_len && mark == fence && trimmed_end(line).size() == indent_of(line) + len) {
                fence = 0;
                is_markup = true;
            } else {
                shown = trimmed_end(line);  // code as it is written
            }
        } else if (len > 0 && indent_of(line) <= 3) {
            fence = mark;
            fence_len = len;
            is_markup = true;
        } else {
            shown = plain_line(line);
        }
        if (is_markup) continue;
        if (shown.find_first_not_of(L' ') == std::wstring::npos) {
            if (!blank) out += L'\n';
            blank = true;
            continue;
        }
        out += shown + L'\n';
        blank = false;
    }
    while (!out.empty() && out.back() == L'\n') out.pop_back();
    return cut_to_shown(out);
}
