// The reader of the release service's answer: a small JSON reader that knows only what the
// check needs (string members, the members of the asset around a URL), and version numbers.
#include "update/release_answer.h"
#include "update/notes.h"
#include <cwctype>
#include <vector>

static const char kPackageEnd[] = "-windows-x64.zip";  // 16 bytes, compared exactly
static const size_t kNotesBytes = kNotesRead;          // bytes: never fewer than the characters they make

// --- version numbers ---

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
    // the signature: the asset named like the package plus ".sig", wherever it is listed
    for (size_t at = 0, start = 0; !r.url.empty(); start = at + 1) {
        std::string u = json_str(answer, "browser_download_url", start, &at);
        if (u.empty()) break;
        if (u.size() == r.url.size() + 4 && u.compare(0, r.url.size(), r.url) == 0 &&
            u.compare(r.url.size(), 4, ".sig") == 0) {
            r.signature_url = u;
            break;
        }
    }
    r.notes = cut_utf8(json_str(answer, "body", 0, nullptr), kNotesBytes);
    return r;
}

// --- the service's limit on how often it is asked ---

static bool all_digits(const std::string& s, size_t max_len)
{
    if (s.empty() || s.size() > max_len) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

static int64_t number_of(const std::string& s)
{
    int64_t v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
static int64_t days_from_civil(int64_t y, int64_t m, int64_t d)
{
    y -= m <= 2;
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int64_t http_date_seconds(const std::string& t)
{
    // IMF-fixdate, the one form a service sends today: "Sun, 06 Nov 1994 08:49:37 GMT"
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (t.size() != 29 || t[3] != ',' || t[4] != ' ' || t[7] != ' ' || t[11] != ' ' || t[16] != ' ' || t[19] != ':' ||
        t[22] != ':' || t[25] != ' ' || t.compare(26, 3, "GMT") != 0)
        return -1;
    std::string day = t.substr(5, 2), year = t.substr(12, 4), h = t.substr(17, 2), mi = t.substr(20, 2),
                sec = t.substr(23, 2);
    for (const std::string* p : {&day, &year, &h, &mi, &sec})
        if (!all_digits(*p, 4)) return -1;
    int month = 0;
    while (month < 12 && t.compare(8, 3, kMonths[month]) != 0) month++;
    if (month == 12) return -1;
    int64_t d = number_of(day), hh = number_of(h), mm = number_of(mi), ss = number_of(sec);
    if (d < 1 || d > 31 || hh > 23 || mm > 59 || ss > 60) return -1;
    return days_from_civil(number_of(year), month + 1, d) * 86400 + hh * 3600 + mm * 60 + ss;
}

int64_t rate_limit_until(unsigned status, const std::string& remaining, const std::string& reset,
                         const std::string& retry_after, int64_t now)
{
    if (status != 403 && status != 429) return 0;
    int64_t until = 0;
    if (all_digits(retry_after, 10)) until = now + number_of(retry_after);
    else if (!retry_after.empty()) until = http_date_seconds(retry_after);
    if (until <= 0 && remaining == "0") until = all_digits(reset, 12) ? number_of(reset) : now + 3600;
    if (until <= 0) return 0;
    return until > now ? until : now;
}
