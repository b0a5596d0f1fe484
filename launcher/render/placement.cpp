// The arithmetic of where things go on the canvas: the menu's row bands and their fades, the
// panels' lists, scroll bars, dialogs and buttons, and the cut of a text to its box.
#include "render/placement.h"
#include <algorithm>
#include <cmath>

bool holds(const Rect& r, float x, float y) { return r.x0 <= x && x <= r.x1 && r.y0 <= y && y <= r.y1; }

// --- the menu ---

float row_fade(const RowBand& band, float top, float bottom)
{
    if (top < band.top || bottom > band.bottom) return 0.0f;
    float from_top = (top - band.top) / band.fade_top, from_bottom = (band.bottom - bottom) / band.fade_bottom;
    return std::min({1.0f, from_top, from_bottom});
}

float row_fade(float top, float bottom)
{
    return std::max(row_fade(kRowsBelowBar, top, bottom), row_fade(kRowsAboveBar, top, bottom));
}

float tab_fade(float x0, float x1)
{
    if (x0 < 0 || x1 > 1280) return 0.0f;
    return std::min({1.0f, x0 / kTabFade, (1280 - x1) / kTabFade});
}

// --- panels ---

ListPanel list_panel(int32_t rows, float row_h, float status_h, float apart_h, int32_t most)
{
    float fixed = kListRowsFromTop + status_h + (apart_h > 0 ? kApartGap + apart_h : 0) + kListBottomPad;
    int32_t fit = std::max(1, (int32_t)std::floor((kPanelsBottom - kPanelsTop - fixed) / row_h));
    ListPanel l;
    l.visible = std::max(0, std::min(rows, most > 0 ? std::min(fit, most) : fit));
    l.row_h = row_h;
    float h = fixed + row_h * l.visible;
    l.top = std::max(360 - h / 2, kPanelsTop);
    l.bottom = l.top + h;
    l.rows_top = l.top + kListRowsFromTop;
    l.status_top = l.rows_top + row_h * l.visible;
    l.apart_h = apart_h;
    l.apart_top = apart_h > 0 ? l.status_top + status_h + kApartGap : l.status_top + status_h;
    return l;
}

Span scroll_thumb(float y0, float y1, int32_t first, int32_t visible, int32_t count)
{
    if (count <= visible || visible <= 0) return {y0, y1};
    float track = y1 - y0;
    float len = std::max(track * visible / count, std::min(16.0f, track));
    float at = (float)std::clamp(first, 0, count - visible) / (float)(count - visible);
    float top = y0 + (track - len) * at;
    return {top, top + len};
}

int32_t scroll_to_show(int32_t first, int32_t sel, int32_t count, int32_t visible)
{
    if (sel < first) first = sel;
    if (sel >= first + visible) first = sel - visible + 1;
    return std::max(0, std::min(first, count - visible));
}

DialogPanel dialog_panel(float text_h)
{
    float most = kPanelsBottom - kPanelsTop - kDialogTextFromTop - kDialogTextToBottom;
    float h = kDialogTextFromTop + std::clamp(text_h, kDialogTextHeight, most) + kDialogTextToBottom;
    DialogPanel d;
    d.top = std::max(360 - h / 2, kPanelsTop);
    d.bottom = d.top + h;
    d.text_top = d.top + kDialogTextFromTop;
    d.text_bottom = d.bottom - kDialogTextToBottom;
    return d;
}

NotesPanel notes_panel(float question_h, float notes_h, float line_h)
{
    NotesPanel p{};
    if (!(line_h > 0)) line_h = 1;
    // a line laid out a hair short of its height is still a line
    int32_t lines = (int32_t)std::ceil(notes_h / line_h - 0.05f);
    int32_t most = (int32_t)std::floor(kNotesMostHeight / line_h);
    p.lines_in_view = std::max(0, std::min(lines, most));
    p.dialog = dialog_panel(question_h + kNotesGap + p.lines_in_view * line_h);
    float top = std::min(p.dialog.text_top + question_h + kNotesGap, p.dialog.text_bottom);
    // a question so long that the panel reaches its bounds leaves the notes what room is left
    p.lines_in_view =
        std::max(0, std::min(p.lines_in_view, (int32_t)std::floor((p.dialog.text_bottom - top) / line_h)));
    p.rule_y = top - kNotesGap / 2;
    p.notes = {kDialogTextLeft, top, kDialogTextRight - kNotesBarRoom, top + p.lines_in_view * line_h};
    p.last_line = std::max(0, lines - p.lines_in_view);
    return p;
}

Rect button_box(float panel_bottom, int index, float width)
{
    float x0 = kDialogTextLeft + index * (width + kButtonGap), y0 = panel_bottom - kButtonsAboveBottom;
    return {x0, y0, x0 + width, y0 + kButtonHeight};
}

// --- texts cut to their box ---

static bool is_high_surrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// The longest start of head that fits with "…" and tail after it; false when not even the
// ellipsis and the tail fit.
static bool cut_head(const std::wstring& head, const std::wstring& tail,
                     const std::function<bool(const std::wstring&)>& fits, std::wstring& out)
{
    const std::wstring ellipsis = L"\u2026";
    auto with = [&](size_t k) { return head.substr(0, k) + ellipsis + tail; };
    if (!fits(with(0))) return false;
    size_t lo = 0, hi = head.size();  // with(lo) fits; head whole and more does not
    while (hi - lo > 1) {
        size_t mid = lo + (hi - lo) / 2;
        if (fits(with(mid))) lo = mid;
        else hi = mid;
    }
    size_t k = lo;
    if (k > 0 && is_high_surrogate(head[k - 1])) k--;
    // a word cut in half reads worse than one left out, when little is lost for it
    bool in_a_word = k > 0 && k < head.size() && head[k] != L' ' && head[k - 1] != L' ';
    size_t space = in_a_word ? head.find_last_of(L' ', k - 1) : std::wstring::npos;
    if (space != std::wstring::npos && space > 0 && k - space <= 16) k = space;
    // nor does a cut that ends on a separator or a comma
    while (k > 0 && std::wstring(L" \u00B7,;:").find(head[k - 1]) != std::wstring::npos) k--;
    out = with(k);
    return true;
}

std::wstring cut_to_fit(const std::wstring& text, const std::function<bool(const std::wstring&)>& fits)
{
    if (fits(text)) return text;
    std::wstring out;
    size_t slash = text.find_last_of(L'\\');
    if (slash != std::wstring::npos && slash > 0 && slash + 1 < text.size() &&
        cut_head(text.substr(0, slash), text.substr(slash), fits, out))
        return out;
    if (cut_head(text, L"", fits, out)) return out;
    return L"\u2026";
}
