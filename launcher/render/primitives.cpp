// The drawing primitives: every one recolours the single brush just before it draws,
// in whatever transform is current.
#include "render/render.h"
#include "render/icons.h"
#include "shell/com.h"
#include <cstdint>
#include <vector>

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

void draw_text(const std::wstring& text, IDWriteTextFormat* format, float x0, float y0, float x1, float y1,
               D2D1_COLOR_F c)
{
    if (!format || text.empty()) return;
    if (text.size() == 1 && draw_icon_shape(text[0], format, x0, y0, x1, y1, c)) return;
    IDWriteTextLayout* layout = kept_layout(text, format, x1 - x0, y1 - y0);
    if (!layout) return;
    // the box bounds wrapping and alignment only; nothing is clipped
    g_rt->DrawTextLayout(D2D1::Point2F(x0, y0), layout, brush(c), D2D1_DRAW_TEXT_OPTIONS_NONE);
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

// --- laid-out texts kept between frames ---

IDWriteTextLayout* kept_layout(const std::wstring& text, IDWriteTextFormat* format, float w, float h)
{
    if (!g_dw || !format || text.empty()) return nullptr;
    w = w > 0 ? w : 0;
    h = h > 0 ? h : 0;
    DWRITE_TEXT_ALIGNMENT align = format->GetTextAlignment();
    DWRITE_PARAGRAPH_ALIGNMENT paragraph = format->GetParagraphAlignment();
    g_layout_uses++;
    for (KeptLayout& k : g_layouts) {
        if (k.format == format && k.align == align && k.paragraph == paragraph && k.w == w && k.h == h &&
            k.text == text) {
            k.used = g_layout_uses;
            return k.layout;
        }
    }
    IDWriteTextLayout* layout = nullptr;
    if (FAILED(g_dw->CreateTextLayout(text.c_str(), (UINT32)text.size(), format, w, h, &layout)) || !layout)
        return nullptr;
    if (g_layouts.size() >= kMaxKeptLayouts) {
        size_t oldest = 0;
        for (size_t i = 1; i < g_layouts.size(); i++)
            if (g_layouts[i].used < g_layouts[oldest].used) oldest = i;
        release(g_layouts[oldest].layout);
        g_layouts.erase(g_layouts.begin() + (std::ptrdiff_t)oldest);
    }
    g_layouts.push_back({format, align, paragraph, w, h, text, layout, g_layout_uses});
    return layout;
}

size_t kept_layout_count() { return g_layouts.size(); }

void release_text_layouts()
{
    for (KeptLayout& k : g_layouts) release(k.layout);
    g_layouts.clear();
}

void release_drawing_caches()
{
    release_text_layouts();
    release_icons();
}
