// Drawing resources (placeholder until the renderer lands): factories and a plain clear.
#include "render/render.h"
#include "shell/shell.h"

ID2D1Factory* g_d2d = nullptr;
IDWriteFactory* g_dw = nullptr;
ID2D1HwndRenderTarget* g_rt = nullptr;
ID2D1SolidColorBrush* g_brush = nullptr;
ID2D1LinearGradientBrush* g_bg = nullptr;
IDWriteTextFormat *f_small, *f_cat, *f_item, *f_item_sel, *f_desc, *f_h1, *f_body, *f_icon_cat, *f_icon_item, *f_mono;
float g_w = 1280.0f, g_h = 720.0f, g_scale = 1.0f;

void create_factories()
{
    D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, &g_d2d);
    DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory), reinterpret_cast<IUnknown**>(&g_dw));
}

void release_render_target()
{
    if (g_bg) { g_bg->Release(); g_bg = nullptr; }
    if (g_brush) { g_brush->Release(); g_brush = nullptr; }
    if (g_rt) { g_rt->Release(); g_rt = nullptr; }
}

void draw_frame()
{
    if (!g_rt) {
        RECT rc;
        GetClientRect(g_hwnd, &rc);
        g_d2d->CreateHwndRenderTarget(D2D1::RenderTargetProperties(),
                                      D2D1::HwndRenderTargetProperties(g_hwnd, D2D1::SizeU(rc.right, rc.bottom)), &g_rt);
    }
    g_rt->BeginDraw();
    g_rt->Clear(D2D1::ColorF(0.03f, 0.015f, 0.03f, 1.0f));
    if (g_rt->EndDraw() == (HRESULT)D2DERR_RECREATE_TARGET) release_render_target();
}

void draw_menu(float) {}
void draw_dialog(bool) {}
void draw_choice_picker() {}

D2D1_POINT_2F client_to_logical(int x, int y)
{
    float ox = (g_w - 1280 * g_scale) / 2, oy = (g_h - 720 * g_scale) / 2;
    return D2D1::Point2F((x - ox) / g_scale, (y - oy) / g_scale);
}

void fill_rect(float, float, float, float, D2D1_COLOR_F) {}
void fill_round(float, float, float, float, float, D2D1_COLOR_F) {}
void stroke_round(float, float, float, float, float, float, D2D1_COLOR_F) {}
void draw_text(const std::wstring&, IDWriteTextFormat*, float, float, float, float, D2D1_COLOR_F) {}
void draw_panel(float, float, float, float) {}
