// Where the pieces of each screen go on the 1280 x 720 canvas: the bands the menu's rows may
// be drawn in and how they fade at their edges, the panels over the menu, their rows, scroll
// bars and buttons, and a text cut to the lines its box holds. Plain arithmetic over plain
// data, no Direct2D, so a test calls it directly.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

// A box on the canvas, in logical units; all four edges belong to it.
struct Rect {
    float x0, y0, x1, y1;
};
constexpr Rect moved(Rect r, float dx, float dy) { return {r.x0 + dx, r.y0 + dy, r.x1 + dx, r.y1 + dy}; }
bool holds(const Rect& r, float x, float y);

// --- the menu ---
// A band of the canvas that rows of the menu's list are drawn in, and how far inside each of
// its edges a row begins to fade: a row fades out rather than cross an edge.
struct RowBand {
    float top, bottom;
    float fade_top, fade_bottom;
};
// Below the category bar down to the hint line, and above it up to the header. The lower
// band's last row fades over one row's pitch, a sign that the list goes on.
constexpr RowBand kRowsBelowBar = {268, 668, 20, 62};
constexpr RowBand kRowsAboveBar = {76, 166, 18, 18};
// How much of a row drawn from top to bottom shows: 1 well inside a band, falling to 0 at its
// edges, 0 for a row that crosses one (or lies in neither).
float row_fade(const RowBand& band, float top, float bottom);
float row_fade(float top, float bottom);  // in whichever of the two bands it lies
// The same for a tab of the category bar from x0 to x1, against the canvas's sides.
constexpr float kTabFade = 60;
float tab_fade(float x0, float x1);

// The parts of a row of the menu's list, from its top y (item_top): the selected row is
// taller, for its value text, and its highlight reaches 10 above it.
constexpr float kRowHeight = 52;
constexpr float kSelectedRowAbove = 10, kSelectedRowBelow = 92;
// Texts of a row end here, or, with a panel open beside the list, before the panel.
constexpr float kRowTextRight = 1072, kValueRight = 1064;
constexpr float kRowTextRightBesidePanel = 744;

// --- panels over the menu ---
// No panel reaches into the header or onto the hint line.
constexpr float kPanelsTop = 80, kPanelsBottom = 660;

// A list in a panel beside the menu's list (the choice picker, the package browser): a title,
// rows (40 high, or 50 with a detail line), a status text under them, and one row set apart
// below a rule. Rows that do not fit scroll.
constexpr float kSidePanelLeft = 760, kSidePanelRight = 1200;
constexpr float kListRowsFromTop = 66, kListBottomPad = 30;
constexpr float kPlainRowHeight = 40, kDetailRowHeight = 50;
constexpr float kApartGap = 12;  // between the list's last row and the row set apart, its rule in the middle
struct ListPanel {
    float top, bottom;
    int32_t visible;  // rows in view
    float row_h;
    float rows_top;    // the first row in view's top
    float status_top;  // the status text's top, status_h above the row set apart
    float apart_top;   // the row set apart's top, when there is one
    float apart_h;
};
// The panel of a list of `rows` rows of height row_h, with a status text status_h high and a
// row set apart apart_h high (0 for none); at most `most` rows in view, or as many as fit.
ListPanel list_panel(int32_t rows, float row_h, float status_h, float apart_h, int32_t most = 0);
// A row's highlight from its top y: 4 above to 6 above the next row.
constexpr float kRowLitAbove = 4, kRowLitBelow = 6;
// The thin scroll bar beside a list's rows, right of their highlight.
constexpr float kScrollBarLeft = 1189, kScrollBarRight = 1192;
struct Span {
    float y0, y1;
};
// The thumb on a track from y0 to y1 for `visible` rows from `first` of `count`: as long as
// the share in view (at least 16), as far down as the list is scrolled.
Span scroll_thumb(float y0, float y1, int32_t first, int32_t visible, int32_t count);
// The first row in view so that sel shows, of count rows with visible in view: the list moves
// only as far as it must.
int32_t scroll_to_show(int32_t first, int32_t sel, int32_t count, int32_t visible);

// The message and yes/no dialog, and the update panel: a title, a text, and a row of buttons.
constexpr float kDialogLeft = 290, kDialogRight = 990;
constexpr float kDialogTextLeft = 330, kDialogTextRight = 950;
constexpr float kDialogTitleTop = 34;      // from the panel's top
constexpr float kDialogTextFromTop = 88;   // from the panel's top
constexpr float kDialogTextToBottom = 62;  // the buttons' row below it
constexpr float kDialogTextHeight = 130;   // at the least
struct DialogPanel {
    float top, bottom;
    float text_top, text_bottom;
};
// The dialog for a text text_h high: 220 to 500 for up to 130, taller and still centred for
// more, up to the panels' bounds; a longer text is cut to the box.
DialogPanel dialog_panel(float text_h);
// An offer with the release's notes: the question, a rule, then the notes in a box of whole
// lines that scrolls, with its scroll bar at its right; the buttons stay below.
constexpr float kNotesGap = 28;          // between the question and the notes, the rule halfway
constexpr float kNotesMostHeight = 220;  // the notes' box at the most
constexpr float kNotesBarRoom = 14;      // right of the notes' text, for their scroll bar
struct NotesPanel {
    DialogPanel dialog;
    float rule_y;
    Rect notes;  // a whole number of lines high
    int32_t lines_in_view;
    int32_t last_line;  // the last line that can be the first in view
};
// The dialog for a question question_h high over notes notes_h high (all of them, laid out at
// the notes' width) of lines line_h high.
NotesPanel notes_panel(float question_h, float notes_h, float line_h);

// The buttons of a panel's last row, left to right from the text's left edge.
constexpr float kButtonWidth = 200, kWideButtonWidth = 260, kButtonGap = 16;
constexpr float kButtonsAboveBottom = 52, kButtonHeight = 36;
Rect button_box(float panel_bottom, int index, float width = kButtonWidth);
// A button's label inside its box.
constexpr float kButtonPadX = 14, kButtonPadY = 8;

// --- texts cut to their box ---
// The text as it shows in a box that fits(text) says it fits in: whole when it fits; else the
// longest start of it that fits followed by "…", cut at a space when one is near the cut. A
// path (a text with a "\" before its end) keeps its last part whole: "C:\Games\Dus…\Release".
// Nothing fits: an ellipsis alone.
std::wstring cut_to_fit(const std::wstring& text, const std::function<bool(const std::wstring&)>& fits);
