// The drawing primitives: every one recolours the single brush just before it draws,
// in whatever transform is current.
#include "render/render.h"

static ID2D1SolidColorBrush* brush(D2D1_COLOR_F c)
{
    g_brush->SetColor(c);
    return g_brush;
}

void fill_rect(float x0, float y0, float x1, float y1, D2D1_COLOR_F c)
{
    g_rt->FillRectangle(D2D1::RectF(x0, y0, x1, y1), brush(c));
}

void fill_round(float x0, float y0, float x1, float y1, float radius, D2D1_COLOR_F c)
{
    g_rt->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(x0, y0, x1, y1), radius, radius), brush(c));
}

void stroke_round(float x0, float y0, float x1, float y1, float radius, float width, D2D1_COLOR_F c)
{
    g_rt->DrawRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(x0, y0, x1, y1), radius, radius), brush(c), width);
}

void draw_text(const std::wstring& text, IDWriteTextFormat* format, float x0, float y0, float x1, float y1, D2D1_COLOR_F c)
{
    if (!format || text.empty()) return;
    // the rectangle bounds wrapping and alignment only; nothing is clipped
    g_rt->DrawText(text.c_str(), (UINT32)text.size(), format, D2D1::RectF(x0, y0, x1, y1), brush(c),
                   D2D1_DRAW_TEXT_OPTIONS_NONE, DWRITE_MEASURING_MODE_NATURAL);
}

void draw_panel(float x0, float y0, float x1, float y1)
{
    fill_round(x0, y0, x1, y1, 14, kPanelFill);
    stroke_round(x0, y0, x1, y1, 14, 1.2f, kPanelBorder);
}

void draw_bar(float x0, float y0, float x1, float y1, float fraction)
{
    fill_round(x0, y0, x1, y1, 5, kBarTrack);
    if (fraction > 0) fill_round(x0, y0, x0 + (x1 - x0) * fraction, y1, 5, kBarFill);
}
