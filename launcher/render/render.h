// Drawing: the Direct2D and DirectWrite objects, the 1280 x 720 logical layout with its
// scale and letterbox, the frame, the menu, the dialogs and the choice picker.
#pragma once
#include <windows.h>
#include <d2d1.h>
#include <dwrite.h>
#include <string>

extern ID2D1Factory* g_d2d;
extern IDWriteFactory* g_dw;
extern ID2D1HwndRenderTarget* g_rt;
extern ID2D1SolidColorBrush* g_brush;
extern ID2D1LinearGradientBrush* g_bg;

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

// the render target's size in its own units, and the content scale
extern float g_w, g_h, g_scale;

void create_factories();
void release_render_target();
// One frame: background, header, and the body of the current mode.
void draw_frame();
void draw_menu(float t);
void draw_dialog(bool yes_no);
void draw_choice_picker();

// A point in client pixels as a point of the logical layout, through the render
// target's own DPI and the letterbox.
D2D1_POINT_2F client_to_logical(int x, int y);

// primitives over the one recoloured brush, in the current transform
void fill_rect(float x0, float y0, float x1, float y1, D2D1_COLOR_F c);
void fill_round(float x0, float y0, float x1, float y1, float radius, D2D1_COLOR_F c);
void stroke_round(float x0, float y0, float x1, float y1, float radius, float width, D2D1_COLOR_F c);
void draw_text(const std::wstring& text, IDWriteTextFormat* format, float x0, float y0, float x1, float y1, D2D1_COLOR_F c);
void draw_panel(float x0, float y0, float x1, float y1);  // panel fill and border
