// The drawing primitives: every one recolours the single brush just before it draws,
// in whatever transform is current.
#include "render/render.h"
#include "menu/mouse.h"
#include "render/icons.h"
#include "shell/com.h"
#include <cstdint>
#include <vector>

// Draws rectangles, texts, buttons and panels with one shared brush. The basic primitives add
// themselves to the frame's digest first, so a digest pass runs the same calls and stops short of
// the render target; buttons, panels and bars reach the digest through the primitives they call.
// Layouts and cut texts sit in two small caches that share one use counter, and a full cache drops
// its least recently used entry. Both are keyed by the format's address, so they have to be
// emptied when the formats are replaced.
static ID2D1SolidColorBrush* brush(D2D1_COLOR_F c)
{
    g_brush->SetColor(c);
    return g_brush;
}

// --- the frame's digest ---

static void add_bytes(const void* data, size_t size)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    // The xor comes before the multiplication, as FNV-1a has it, and the unsigned product simply
    // wraps at 64 bits.
    for (size_t i = 0; i < size; i++) g_digest.hash = (g_digest.hash ^ p[i]) * 0x100000001b3ull;
}

bool add_to_digest(std::initializer_list<float> numbers, const std::wstring* text, const void* format)
{
    // the count first, so that primitives of different kinds cannot run into each other
    size_t n = numbers.size();
    add_bytes(&n, sizeof n);
    // The raw bytes are hashed, so 0.0 and -0.0 count as different; that costs at most a needless
    // redraw.
    for (float v : numbers) add_bytes(&v, sizeof v);
    if (text) add_bytes(text->data(), text->size() * sizeof(wchar_t));
    // This hashes the pointer itself, not what the format holds, which is why draw_text passes the
    // alignment as a number.
    if (format) add_bytes(&format, sizeof format);
    // Both kinds of pass hash alike, so a drawn frame's digest can be compared with a digest
    // pass's.
    return g_digest.only;
}

// --- primitives ---

void fill_rect(float x0, float y0, float x1, float y1, D2D1_COLOR_F c)
{
    // The leading number, 1 to 4 across the primitives, is the kind, so equal coordinates and
    // colours of different kinds still hash differently.
    if (add_to_digest({1, x0, y0, x1, y1, c.r, c.g, c.b, c.a})) return;
    g_rt->FillRectangle(D2D1::RectF(x0, y0, x1, y1), brush(c));
}

void fill_round(float x0, float y0, float x1, float y1, float radius, D2D1_COLOR_F c)
{
    if (add_to_digest({2, x0, y0, x1, y1, radius, c.r, c.g, c.b, c.a})) return;
    g_rt->FillRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(x0, y0, x1, y1), radius, radius), brush(c));
}

void stroke_round(float x0, float y0, float x1, float y1, float radius, float width, D2D1_COLOR_F c)
{
    if (add_to_digest({3, x0, y0, x1, y1, radius, width, c.r, c.g, c.b, c.a})) return;
    g_rt->DrawRoundedRectangle(D2D1::RoundedRect(D2D1::RectF(x0, y0, x1, y1), radius, radius), brush(c), width);
}

void draw_text(const std::wstring& text, IDWriteTextFormat* format, float x0, float y0, float x1, float y1,
               D2D1_COLOR_F c)
{
    if (!format || text.empty()) return;
    // the alignment too: the clock switches f_small to trailing
    float align = (float)format->GetTextAlignment();
    if (add_to_digest({4, x0, y0, x1, y1, c.r, c.g, c.b, c.a, align}, &text, format)) return;
    if (text.size() == 1 && draw_icon_shape(text[0], format, x0, y0, x1, y1, c)) return;
    IDWriteTextLayout* layout = kept_layout(text, format, x1 - x0, y1 - y0);
    if (!layout) return;
    // the box bounds wrapping and alignment only; nothing is clipped
    g_rt->DrawTextLayout(D2D1::Point2F(x0, y0), layout, brush(c), D2D1_DRAW_TEXT_OPTIONS_NONE);
}

// --- texts in their places ---

void draw_text(const TextPlace& place, const std::wstring& text, D2D1_COLOR_F c, float dx, float dy)
{
    draw_text_in(place, moved(place.box, dx, dy), text, c);
}

void draw_text_in(const TextPlace& place, const Rect& box, const std::wstring& text, D2D1_COLOR_F c)
{
    // The cut comes before the digest, so the text is hashed as it shows, and a digest pass fills
    // g_cuts too.
    draw_text(text_for_place(text, place, box), *place.format, box.x0, box.y0, box.x1, box.y1, c);
}

bool text_fits(const std::wstring& text, IDWriteTextFormat* format, float w, float h, int lines)
{
    // What cannot be measured counts as fitting, so cut_to_fit leaves such a text whole.
    if (!g_dw || !format || text.empty()) return true;
    Com<IDWriteTextLayout> layout;
    if (FAILED(g_dw->CreateTextLayout(text.c_str(), (UINT32)text.size(), format, w, 1e5f, layout.put())) || !layout)
        return true;
    // measured whole: a one-line format's own ellipsis would hide what does not fit
    DWRITE_TRIMMING none = {DWRITE_TRIMMING_GRANULARITY_NONE, 0, 0};
    layout->SetTrimming(&none, nullptr);
    DWRITE_TEXT_METRICS m = {};
    if (FAILED(layout->GetMetrics(&m))) return true;
    // half a unit for the rounding of glyph advances
    if (m.width > w + 0.5f) return false;
    return lines > 0 ? m.lineCount <= (UINT32)lines : m.height <= h + 0.5f;
}

bool text_fits(const std::wstring& text, const TextPlace& place)
{
    const Rect& b = place.box;
    return text_fits(text, *place.format, b.x1 - b.x0, b.y1 - b.y0, place.lines);
}

std::wstring text_for_place(const std::wstring& text, const TextPlace& place, const Rect& box)
{
    // one line is cut by its format's own trimming, as it is drawn
    if (place.lines == 1 || text.empty()) return text;
    IDWriteTextFormat* format = *place.format;
    float w = box.x1 - box.x0, h = box.y1 - box.y0;
    g_layout_uses++;
    for (KeptCut& k : g_cuts)
        if (k.format == format && k.w == w && k.h == h && k.lines == place.lines && k.text == text) {
            k.used = g_layout_uses;
            return k.cut;
        }
    // A text that fits comes back whole and is kept as well, so it too is measured only once.
    std::wstring cut = cut_to_fit(text, [&](const std::wstring& t) { return text_fits(t, format, w, h, place.lines); });
    if (g_cuts.size() >= kMaxKeptCuts) {
        size_t oldest = 0;
        for (size_t i = 1; i < g_cuts.size(); i++)
            if (g_cuts[i].used < g_cuts[oldest].used) oldest = i;
        g_cuts.erase(g_cuts.begin() + (std::ptrdiff_t)oldest);
    }
    g_cuts.push_back({format, w, h, place.lines, text, cut, g_layout_uses});
    return cut;
}

float text_height(const std::wstring& text, IDWriteTextFormat* format, float w)
{
    // The height is part of the key, so this layout is kept apart from the one drawn in the real
    // box.
    IDWriteTextLayout* layout = kept_layout(text, format, w, 1e5f);
    DWRITE_TEXT_METRICS m = {};
    if (!layout || FAILED(layout->GetMetrics(&m))) return 0;
    return m.height;
}

// --- panels and what is on them ---

// a rectangle far larger than the canvas, so the dim covers the letterbox bands too
void dim(float alpha) { fill_rect(-2000, -2000, 4000, 4000, black(alpha)); }

void draw_button(const Rect& box, const TextPlace& label, const std::wstring& text, Target what)
{
    bool lit = g_pointer.in && holds(box, g_pointer.x, g_pointer.y);
    if (lit) fill_round(box.x0, box.y0, box.x1, box.y1, 8, kRowHighlight);
    stroke_round(box.x0, box.y0, box.x1, box.y1, 8, 1.0f, kPanelBorder);
    draw_text(label, text, lit ? white(1) : kDialogHint, box.x0, box.y0);
    // Recorded in a digest pass too, since only the primitives stop there.
    add_target(box.x0, box.y0, box.x1, box.y1, what);
}

void draw_panel(float x0, float y0, float x1, float y1)
{
    fill_round(x0, y0, x1, y1, 14, kPanelFill);
    // Drawn after the fill and centred on the edge, so 0.6 of the border lies outside the box.
    stroke_round(x0, y0, x1, y1, 14, 1.2f, kPanelBorder);
}

void draw_bar(float x0, float y0, float x1, float y1, float fraction)
{
    fill_round(x0, y0, x1, y1, 5, kBarTrack);
    // A bar from 350 to 1050 at 0.25 is filled to 525; at zero there is no fill at all.
    if (fraction > 0) fill_round(x0, y0, x0 + (x1 - x0) * fraction, y1, 5, kBarFill);
}

// --- laid-out texts kept between frames ---

IDWriteTextLayout* kept_layout(const std::wstring& text, IDWriteTextFormat* format, float w, float h)
{
    if (!g_dw || !format || text.empty()) return nullptr;
    // A negative size becomes 0, and so does NaN, which would never match a kept entry.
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
    // Made before an old entry is dropped, so a failure costs the cache nothing.
    if (FAILED(g_dw->CreateTextLayout(text.c_str(), (UINT32)text.size(), format, w, h, &layout)) || !layout)
        return nullptr;
    if (g_layouts.size() >= kMaxKeptLayouts) {
        size_t oldest = 0;
        for (size_t i = 1; i < g_layouts.size(); i++)
            if (g_layouts[i].used < g_layouts[oldest].used) oldest = i;
        // The entry holds a plain pointer, so erasing it alone would leak the layout.
        release(g_layouts[oldest].layout);
        g_layouts.erase(g_layouts.begin() + (std::ptrdiff_t)oldest);
    }
    g_layouts.push_back({format, align, paragraph, w, h, text, layout, g_layout_uses});
    // The cache keeps ownership: callers must not release the layout, nor hold it past a later
    // call that may evict it.
    return layout;
}

size_t kept_layout_count() { return g_layouts.size(); }

void release_text_layouts()
{
    for (KeptLayout& k : g_layouts) release(k.layout);
    g_layouts.clear();
    g_cuts.clear();  // measured with the same formats
}

void release_drawing_caches()
{
    release_text_layouts();
    release_icons();
}
