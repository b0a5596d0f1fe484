// Drawing: the Direct2D and DirectWrite objects, the 1280 x 720 logical layout with its
// scale and letterbox, the frame, the menu, the dialogs and the choice picker.
#pragma once
#include "menu/mouse.h"
#include "render/placement.h"
#include <windows.h>
#include <d2d1.h>
#include <dwrite.h>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

extern ID2D1Factory* g_d2d;
extern IDWriteFactory* g_dw;
extern ID2D1HwndRenderTarget* g_rt;
extern ID2D1SolidColorBrush* g_brush;
extern ID2D1LinearGradientBrush* g_bg;
// g_bg painted once into a strip one pixel wide, drawn stretched: a gradient brush over the
// whole window is the frame's dearest fill where the rasteriser is software
extern ID2D1Bitmap* g_bg_strip;

extern IDWriteTextFormat* f_small;
extern IDWriteTextFormat* f_cat;
extern IDWriteTextFormat* f_item;
extern IDWriteTextFormat* f_item_sel;
extern IDWriteTextFormat* f_desc;
extern IDWriteTextFormat* f_h1;
extern IDWriteTextFormat* f_body;
extern IDWriteTextFormat* f_icon_cat;
extern IDWriteTextFormat* f_icon_item;
extern IDWriteTextFormat* f_mono;
// one-line copies of f_body, f_small and f_mono that end a text too long for its box with an ellipsis
extern IDWriteTextFormat* f_body_line;
extern IDWriteTextFormat* f_small_line;
extern IDWriteTextFormat* f_mono_line;

// the render target's size in its own units, and the content scale
extern float g_w, g_h, g_scale;

// --- palette: straight (not premultiplied) colours by role ---
constexpr D2D1_COLOR_F white(float a) { return {1.0f, 1.0f, 1.0f, a}; }
constexpr D2D1_COLOR_F black(float a) { return {0.0f, 0.0f, 0.0f, a}; }
constexpr D2D1_COLOR_F kClear = {0.03f, 0.015f, 0.03f, 1.0f};
constexpr D2D1_COLOR_F kValueText = {1.0f, 0.86f, 0.90f, 0.85f};
constexpr D2D1_COLOR_F kPanelFill = {0.07f, 0.025f, 0.045f, 1.0f};
constexpr D2D1_COLOR_F kPanelBorder = {1.0f, 0.78f, 0.85f, 0.35f};
constexpr D2D1_COLOR_F kDialogHint = {1.0f, 0.86f, 0.90f, 0.90f};
constexpr D2D1_COLOR_F kCheckMark = {1.0f, 0.80f, 0.86f, 0.95f};
constexpr D2D1_COLOR_F kBarTrack = {1.0f, 1.0f, 1.0f, 0.12f};
constexpr D2D1_COLOR_F kBarFill = {1.0f, 0.78f, 0.86f, 0.95f};
constexpr D2D1_COLOR_F kPanelText = {1.0f, 1.0f, 1.0f, 0.9f};
constexpr D2D1_COLOR_F kPanelSecondary = {1.0f, 1.0f, 1.0f, 0.7f};
constexpr D2D1_COLOR_F kScrollThumb = {1.0f, 1.0f, 1.0f, 0.45f};  // on a kBarTrack track
// Body text reads at 4.5:1 at the least against what is behind it, a focus mark at 3:1 against
// its panel (WCAG 2): the fainter alphas below are the least that reach them.
constexpr D2D1_COLOR_F kVersionLine = white(0.5f);    // under the title, on the gradient's top
constexpr float kRowAboveBarAlpha = 0.5f;             // the rows above the category bar
constexpr float kRowBelowAlpha = 0.6f;                // the rows below the selected one
constexpr D2D1_COLOR_F kLogLine = white(0.5f);        // the installer's lines, 13 units high
constexpr D2D1_COLOR_F kRowHighlight = white(0.36f);  // a lit row of a list, the button under the mouse
constexpr D2D1_COLOR_F kLitDetail = white(0.85f);     // a lit row's detail line, on kRowHighlight
constexpr D2D1_COLOR_F ribbon_fill(int i) { return {1.0f, 0.72f, 0.80f, 0.045f + 0.02f * i}; }
constexpr D2D1_COLOR_F ribbon_crest(int i) { return {1.0f, 0.80f, 0.86f, 0.28f - 0.06f * i}; }

// --- resources (render/resources.cpp) ---
void create_factories();  // the two factories and the text formats, once
// The text formats made again in the locale of the language in use, after it changed.
void use_text_locale();
void create_render_target();
void release_render_target();
// Follows the window's client area, in pixels; nothing before the target exists.
void resize_render_target(uint32_t w, uint32_t h);
// The target says its window is covered: nothing drawn would be seen.
bool target_is_occluded();
// Reads the target's size into g_w, g_h and g_scale; call after BeginDraw.
void update_layout();
void use_background_space();  // the logical canvas stretched over the whole window
void use_content_space();     // the logical canvas scaled uniformly and centred
// One frame: background, header, and the body of the current mode.
void draw_frame();
void draw_menu(float t);  // the category bar and the item list; the hint line is the screen's own
void draw_hint(const wchar_t* text);
void draw_dialog(bool yes_no);
// The update offer with notes as draw_dialog lays it out now, and the height of a line of them.
NotesPanel offer_notes_panel();
float notes_line_height();
void draw_choice_picker();
void draw_package_browser();
// The dim over the menu under a panel, over the whole window, letterbox bands included.
void dim(float alpha);
constexpr float kDialogDim = 0.55f, kSideDim = 0.35f;

// --- where each text goes ---
// A text's place: its box, the format it is drawn in and the lines it may take (0: as many as
// the box is high). A row's or a panel's texts are placed from its top (and a tab's from its
// centre), as the drawing says beside each. A text longer than its place is cut to it with
// an ellipsis: by its one-line format's trimming for one line, by cut_to_fit otherwise.
struct TextPlace {
    Rect box;
    IDWriteTextFormat* const* format;
    int lines;
};
// clang-format off
// the header and the hint line
constexpr TextPlace kTitlePlace                    = {{40, 28, 540, 52},   &f_small, 1};
constexpr TextPlace kVersionPlace                  = {{40, 48, 540, 72},   &f_small, 1};
constexpr TextPlace kClockPlace                    = {{940, 30, 1240, 54}, &f_small, 1};  // trailing alignment
constexpr TextPlace kHintPlace                     = {{40, 676, 940, 700}, &f_small, 1};
// the menu: a tab's label from the tab's centre, a row's texts from the row's top
constexpr TextPlace kTabLabelPlace                 = {{-90, 236, 90, 264},                      &f_cat,      1};
constexpr TextPlace kItemLabelPlace                = {{372, 0, kRowTextRight, 52},              &f_item,     1};
constexpr TextPlace kSelectedLabelPlace            = {{372, 0, kRowTextRight, 52},              &f_item_sel, 1};
constexpr TextPlace kValuePlace                    = {{374, 48, kValueRight, 88},               &f_desc,     2};
// the same beside the choice picker or the package browser, which stand over the list's right
constexpr TextPlace kSelectedLabelBesidePanelPlace = {{372, 0, kRowTextRightBesidePanel, 52},   &f_item_sel, 1};
constexpr TextPlace kValueBesidePanelPlace         = {{374, 48, kRowTextRightBesidePanel, 88},  &f_desc,     2};
// the message and yes/no dialog and the update panel, from the panel's top; a dialog's text
// box grows with its text (dialog_panel)
constexpr TextPlace kDialogTitlePlace              = {{kDialogTextLeft, kDialogTitleTop, kDialogTextRight, kDialogTitleTop + 36},                      &f_h1,        1};
constexpr TextPlace kDialogTextPlace               = {{kDialogTextLeft, kDialogTextFromTop, kDialogTextRight, kDialogTextFromTop + kDialogTextHeight}, &f_body,      0};
constexpr TextPlace kUpdateStatusPlace             = {{kDialogTextLeft, 92, kDialogTextRight, 118},                                                  &f_body_line, 1};
constexpr TextPlace kUpdateAmountsPlace            = {{kDialogTextLeft, 150, kDialogTextRight, 172},                                                 &f_small_line, 1};
// a button's label, from the button's top left (button_box); the panel's hint when it has no button
constexpr TextPlace kButtonLabelPlace              = {{kButtonPadX, kButtonPadY, kButtonWidth - kButtonPadX, kButtonHeight - kButtonPadY},     &f_small_line, 1};
constexpr TextPlace kWideButtonLabelPlace          = {{kButtonPadX, kButtonPadY, kWideButtonWidth - kButtonPadX, kButtonHeight - kButtonPadY}, &f_small_line, 1};
constexpr TextPlace kPanelHintPlace                = {{kDialogTextLeft, -46, kDialogTextRight, -22},                                           &f_small_line, 1};  // from the bottom
constexpr TextPlace kNotesHintPlace                = {{kDialogTextLeft + 2 * (kButtonWidth + kButtonGap) + 8, -kButtonsAboveBottom + kButtonPadY, kDialogTextRight, -kButtonsAboveBottom + kButtonHeight - kButtonPadY}, &f_small_line, 1};  // right of Yes and No, from the bottom
// a list beside the menu: its title from the panel's top, its rows' texts from the row's top
constexpr TextPlace kListTitlePlace                = {{kSidePanelLeft, 22, kSidePanelRight, 50}, &f_cat,        1};
constexpr TextPlace kRowTextPlace                  = {{816, 4, 1176, 32},                        &f_body_line,  1};  // a row of one line
constexpr TextPlace kRowTitlePlace                 = {{816, 1, 1176, 23},                        &f_body_line,  1};  // a row with a detail line
constexpr TextPlace kRowDetailPlace                = {{816, 22, 1176, 42},                       &f_small_line, 1};
constexpr TextPlace kListStatusPlace               = {{816, 2, 1176, 2},                         &f_body,       0};  // as high as its status
// the install screen
constexpr TextPlace kInstallTitlePlace             = {{230, 184, 1050, 220}, &f_h1,         1};
constexpr TextPlace kStepPlace                     = {{230, 242, 1050, 268}, &f_body_line,  1};
constexpr TextPlace kRunBarLabelPlace              = {{230, 273, 340, 293},  &f_small_line, 1};  // left of the bars
constexpr TextPlace kStepBarLabelPlace             = {{230, 315, 340, 335},  &f_small_line, 1};
constexpr TextPlace kAmountsPlace                  = {{350, 338, 1050, 360}, &f_small_line, 1};
constexpr TextPlace kLogLinePlace                  = {{230, 386, 1050, 404}, &f_mono_line,  1};  // 19 apart
constexpr TextPlace kInstallHintPlace              = {{230, 526, 1050, 550}, &f_small,      1};
// clang-format on
// Draws a text in its place moved by (dx, dy), or in another box of the same format.
void draw_text(const TextPlace& place, const std::wstring& text, D2D1_COLOR_F c, float dx = 0, float dy = 0);
void draw_text_in(const TextPlace& place, const Rect& box, const std::wstring& text, D2D1_COLOR_F c);
// Whether a text fits a box in a format: within its width, and within `lines` lines (0: within
// its height). What a test lays a text out with, in its real place.
bool text_fits(const std::wstring& text, IDWriteTextFormat* format, float w, float h, int lines);
bool text_fits(const std::wstring& text, const TextPlace& place);
// The text as its place shows it: whole, or cut to it with an ellipsis (kept between frames).
std::wstring text_for_place(const std::wstring& text, const TextPlace& place, const Rect& box);
// The height a text takes in a format at a width, wrapped.
float text_height(const std::wstring& text, IDWriteTextFormat* format, float w);

// --- a list in a panel beside the menu (render/list_panel.cpp) ---
// The choice picker and the package browser are drawn as one of these; a click or a move of
// the mouse finds its rows in g_targets (menu/mouse.h).
struct PanelRow {
    std::wstring title;
    std::wstring detail;   // the smaller second line, in a list whose rows have one
    bool checked = false;  // the check mark: what is stored now
    bool dimmed = false;   // shown, but never highlighted: a file still downloading
};
struct PanelList {
    std::wstring title;
    int32_t count = 0;                     // rows in the scrolling part
    std::function<PanelRow(int32_t)> row;  // row i of them, asked only for the rows in view
    bool details = false;                  // its rows have a detail line
    int32_t sel = 0;                       // the highlighted row; count is the row set apart
    int32_t first = 0;                     // the first row in view
    int32_t most = 0;                      // at most this many rows in view (0: as many as fit)
    std::wstring status;                   // a text under the rows, status_h high, or none
    float status_h = 0;
    PanelRow apart;                 // the row set apart below a rule, or none (no title)
    const wchar_t* hint = nullptr;  // the hint line under the panel
};
// The panel the list is drawn in, for its sizes.
ListPanel list_panel_of(const PanelList& list);
// The package browser as a list (render/package_browser.cpp); it refers to the browser's rows.
struct PackageBrowser;
PanelList browser_list(const PackageBrowser& b);
// The backups of the saves as a list (render/backup_list.cpp).
struct BackupList;
PanelList backup_panel_list(const BackupList& b);
void draw_backup_list();
void draw_list_panel(const PanelList& list);
// A button of a panel: its outline, lit while the mouse is over it, and its label; recorded in
// g_targets as what a click on it does.
void draw_button(const Rect& box, const TextPlace& label, const std::wstring& text, Target what);

// A point in client pixels as a point of the logical layout: pixels to the target's units
// through its DPI, then through the letterbox of a target w x h units at content scale s.
D2D1_POINT_2F client_to_logical(int x, int y, float dpi, float w, float h, float s);
// The same with the live target's DPI (96 while there is none) and the layout globals.
D2D1_POINT_2F client_to_logical(int x, int y);

// --- frame pieces that are plain arithmetic (render/frame.cpp) ---
// One eased step toward target: a fifth (cat) or 0.22 (items) of the way, snapping within 0.002.
float ease_toward(float pos, float target, float rate);
float category_alpha(float d);  // d = distance from the animated category position
float item_top(float d);        // d = distance from the animated selection position
float ribbon_top(int i, float x, float t);
float ribbon_bottom(int i, float x, float t);
// "DD/MM  HH:MM" of a local time
std::wstring clock_text(const SYSTEMTIME& now);

// --- what a frame shows, as a digest (render/primitives.cpp, render/frame.cpp) ---
// Every primitive adds what it draws (its kind, place, colour, text) to the frame's digest. A
// digest pass composes the frame as it would be drawn but draws nothing: a resting menu draws
// only when the digest of what it would show differs from the last frame's.
struct FrameDigest {
    bool only;      // a digest pass: the primitives draw nothing
    uint64_t hash;  // FNV-1a over what was added
};
constexpr uint64_t kDigestBasis = 0xcbf29ce484222325ull;  // FNV-1a's offset basis
extern FrameDigest g_digest;
extern uint64_t g_drawn_digest;  // the digest of the last frame drawn
// Adds a primitive to the digest; true in a digest pass, where the caller then draws nothing.
bool add_to_digest(std::initializer_list<float> numbers, const std::wstring* text = nullptr,
                   const void* format = nullptr);
// The digest of the frame the current state would draw (0 without a render target).
uint64_t frame_digest();

// primitives over the one recoloured brush, in the current transform
void fill_rect(float x0, float y0, float x1, float y1, D2D1_COLOR_F c);
void fill_round(float x0, float y0, float x1, float y1, float radius, D2D1_COLOR_F c);
void stroke_round(float x0, float y0, float x1, float y1, float radius, float width, D2D1_COLOR_F c);
// Text through a kept layout (below), in a box of its own; the places above are for the
// texts of the screens. A single code point in an icon format is an icon:
// where the icon font lacks it, the launcher's own shape is drawn instead (render/icons.h).
void draw_text(const std::wstring& text, IDWriteTextFormat* format, float x0, float y0, float x1, float y1,
               D2D1_COLOR_F c);
// One icon code point in f_icon_cat or f_icon_item, glyph or shape, centred as the format says.
void draw_icon(wchar_t code, IDWriteTextFormat* format, float x0, float y0, float x1, float y1, D2D1_COLOR_F c);
void draw_panel(float x0, float y0, float x1, float y1);  // panel fill and border
// A progress bar: the track, and over it the share fraction (0 to 1) filled from the left.
void draw_bar(float x0, float y0, float x1, float y1, float fraction);

// --- laid-out texts kept from frame to frame (render/primitives.cpp) ---
// The layout of a text in a format (at its current alignments) and a box of w x h, made on
// first use and kept while it is used, at most kMaxKeptLayouts of them; null when DirectWrite
// cannot lay it out.
constexpr size_t kMaxKeptLayouts = 96;
// Most texts of a frame are the same as the last frame's: laying them out once saves the
// shaping and line breaking every frame. A text is kept by everything its layout depends on.
struct KeptLayout {
    IDWriteTextFormat* format;
    DWRITE_TEXT_ALIGNMENT align;  // f_small is switched to trailing for the clock
    DWRITE_PARAGRAPH_ALIGNMENT paragraph;
    float w, h;
    std::wstring text;
    IDWriteTextLayout* layout;
    uint64_t used;  // g_layout_uses at its last use: the least recent goes first
};
extern std::vector<KeptLayout> g_layouts;
extern uint64_t g_layout_uses;
// A text cut to its place (text_for_place), kept like a layout: cutting lays it out several times.
constexpr size_t kMaxKeptCuts = 32;
struct KeptCut {
    IDWriteTextFormat* format;
    float w, h;
    int lines;
    std::wstring text, cut;
    uint64_t used;
};
extern std::vector<KeptCut> g_cuts;
IDWriteTextLayout* kept_layout(const std::wstring& text, IDWriteTextFormat* format, float w, float h);
size_t kept_layout_count();
void release_text_layouts();
// At shutdown: the kept layouts and the icon geometries, which outlive render targets.
void release_drawing_caches();
