// Drawing: the Direct2D and DirectWrite objects, the 1280 x 720 logical layout with its
// scale and letterbox, the frame, the menu, the dialogs and the choice picker.
#pragma once
#include <windows.h>
#include <d2d1.h>
#include <dwrite.h>
#include <cstdint>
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
// one-line copies of f_body and f_small that end a text too long for its box with an ellipsis
extern IDWriteTextFormat* f_body_line;
extern IDWriteTextFormat* f_small_line;
extern IDWriteTextFormat* f_value;  // the selected item's value text: one line, a path cut in its middle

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
constexpr D2D1_COLOR_F ribbon_fill(int i) { return {1.0f, 0.72f, 0.80f, 0.045f + 0.02f * i}; }
constexpr D2D1_COLOR_F ribbon_crest(int i) { return {1.0f, 0.80f, 0.86f, 0.28f - 0.06f * i}; }

// --- resources (render/resources.cpp) ---
void create_factories();  // the two factories and the eleven text formats, once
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
void draw_menu(float t);
void draw_dialog(bool yes_no);
void draw_choice_picker();
void draw_package_browser();

// The package browser's panel for a number of found rows: the rows in view, the height of
// the status text above the last row (while searching, or when nothing was found), the
// panel's top and height.
struct BrowserLayout {
    int visible;
    float status;
    float top;
    float h;
};
BrowserLayout browser_layout(int rows, bool searching);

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
// Top of the choice picker's panel for a setting with n choices; its height is 96 + 40 n.
float picker_top(int n);

// primitives over the one recoloured brush, in the current transform
void fill_rect(float x0, float y0, float x1, float y1, D2D1_COLOR_F c);
void fill_round(float x0, float y0, float x1, float y1, float radius, D2D1_COLOR_F c);
void stroke_round(float x0, float y0, float x1, float y1, float radius, float width, D2D1_COLOR_F c);
// Text through a kept layout (below). A single code point in an icon format is an icon:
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
IDWriteTextLayout* kept_layout(const std::wstring& text, IDWriteTextFormat* format, float w, float h);
size_t kept_layout_count();
void release_text_layouts();
// At shutdown: the kept layouts and the icon geometries, which outlive render targets.
void release_drawing_caches();
