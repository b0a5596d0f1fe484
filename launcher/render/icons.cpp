// Icons without the icon font: at start-up the system font collection is asked for each
// icon's glyph, and every code it cannot draw gets a geometry made from the launcher's
// own shape, drawn later in the glyph's place.
#include "render/icons.h"
#include "shell/com.h"
#include <charconv>
#include <cmath>
#include <cstring>

// --- reading a path description ---

static const float kPi = 3.14159265f;

// An arc as cubic curves of at most a quarter turn each, appended to a figure.
static void add_arc(IconFigure& f, float cx, float cy, float r, float from, float to)
{
    int parts = (int)std::ceil(std::fabs(to - from) / 90.0f - 0.001f);
    if (parts < 1) parts = 1;
    float step = (to - from) / parts * kPi / 180;
    float a = from * kPi / 180;
    float k = 4.0f / 3.0f * std::tan(step / 4);  // the control arm of a circular cubic
    for (int i = 0; i < parts; i++, a += step) {
        float b = a + step;
        IconPoint p0 = {cx + r * std::cos(a), cy + r * std::sin(a)};
        IconPoint p3 = {cx + r * std::cos(b), cy + r * std::sin(b)};
        IconPoint c1 = {p0.x - k * r * std::sin(a), p0.y + k * r * std::cos(a)};
        IconPoint c2 = {p3.x + k * r * std::sin(b), p3.y - k * r * std::cos(b)};
        f.segments.push_back({true, c1, c2, p3});
    }
}

static IconPoint arc_point(float cx, float cy, float r, float degrees)
{
    float a = degrees * kPi / 180;
    return {cx + r * std::cos(a), cy + r * std::sin(a)};
}

static IconPoint end_of(const IconFigure& f) { return f.segments.empty() ? f.start : f.segments.back().to; }

static bool same_point(IconPoint a, IconPoint b)
{
    return std::fabs(a.x - b.x) < 0.05f && std::fabs(a.y - b.y) < 0.05f;
}

// A round figure ends exactly where it starts and stays open: a closing join of no length
// has no direction, and some rasterisers draw it as a spike.
static void end_round(IconFigure& f)
{
    f.segments.back().to = f.start;
    f.closed = false;
}

// The numbers of one command, read from text; false when one is missing or malformed.
static bool read_numbers(const char*& p, float* out, int count)
{
    for (int i = 0; i < count; i++) {
        while (*p == ' ') p++;
        auto [end, err] = std::from_chars(p, p + std::strlen(p), out[i]);
        if (err != std::errc() || !std::isfinite(out[i])) return false;
        p = end;
    }
    return true;
}

bool parse_icon_path(const char* text, std::vector<IconFigure>& figures)
{
    figures.clear();
    bool open = false;  // whether the last figure still takes segments
    const char* p = text ? text : "";
    for (;;) {
        while (*p == ' ') p++;
        if (!*p) break;
        char command = *p++;
        float n[5];
        switch (command) {
        case 'M':
            if (!read_numbers(p, n, 2)) break;
            figures.push_back({{n[0], n[1]}, {}, false, false});
            open = true;
            continue;
        case 'L':
            if (!open || !read_numbers(p, n, 2)) break;
            figures.back().segments.push_back({false, {}, {}, {n[0], n[1]}});
            continue;
        case 'Q': {
            if (!open || !read_numbers(p, n, 4)) break;
            // a quadratic curve is the cubic whose arms reach two thirds of the way to its pull
            IconPoint from = end_of(figures.back()), pull = {n[0], n[1]}, to = {n[2], n[3]};
            IconPoint c1 = {from.x + 2 * (pull.x - from.x) / 3, from.y + 2 * (pull.y - from.y) / 3};
            IconPoint c2 = {to.x + 2 * (pull.x - to.x) / 3, to.y + 2 * (pull.y - to.y) / 3};
            figures.back().segments.push_back({true, c1, c2, to});
            continue;
        }
        case 'A': {
            if (!read_numbers(p, n, 5) || n[2] <= 0) break;
            IconPoint start = arc_point(n[0], n[1], n[2], n[3]);
            if (!open || !same_point(end_of(figures.back()), start)) figures.push_back({start, {}, false, false});
            open = true;
            add_arc(figures.back(), n[0], n[1], n[2], n[3], n[4]);
            continue;
        }
        case 'O':
        case 'D': {
            if (!read_numbers(p, n, 3) || n[2] <= 0) break;
            figures.push_back({arc_point(n[0], n[1], n[2], 0), {}, false, command == 'D'});
            add_arc(figures.back(), n[0], n[1], n[2], 0, 360);
            end_round(figures.back());
            open = false;
            continue;
        }
        case 'R': {
            if (!read_numbers(p, n, 5)) break;
            float x0 = n[0], y0 = n[1], x1 = n[2], y1 = n[3], r = n[4];
            if (x1 <= x0 || y1 <= y0 || r < 0 || 2 * r > x1 - x0 || 2 * r > y1 - y0) break;
            IconFigure f = {{x0 + r, y0}, {}, false, false};
            f.segments.push_back({false, {}, {}, {x1 - r, y0}});
            if (r > 0) add_arc(f, x1 - r, y0 + r, r, 270, 360);
            f.segments.push_back({false, {}, {}, {x1, y1 - r}});
            if (r > 0) add_arc(f, x1 - r, y1 - r, r, 0, 90);
            f.segments.push_back({false, {}, {}, {x0 + r, y1}});
            if (r > 0) add_arc(f, x0 + r, y1 - r, r, 90, 180);
            f.segments.push_back({false, {}, {}, {x0, y0 + r}});
            if (r > 0) add_arc(f, x0 + r, y0 + r, r, 180, 270);
            end_round(f);
            figures.push_back(f);
            open = false;
            continue;
        }
        case 'Z':
            if (!open) break;
            figures.back().closed = true;
            open = false;
            continue;
        default:
            break;
        }
        figures.clear();  // every case that reads well continues; the rest land here
        return false;
    }
    return !figures.empty();
}

// --- the choice between the font and the shapes ---

IconSource icon_source(GlyphCheck font, bool has_shape)
{
    if (font.family_found && font.glyph_found) return IconSource::Glyph;
    // without a shape the glyph is still the best there is (DirectWrite may find a fallback)
    return has_shape ? IconSource::Shape : IconSource::Glyph;
}

GlyphCheck check_glyph(IDWriteFactory* dw, const wchar_t* family, UINT32 code)
{
    GlyphCheck result = {false, false};
    if (!dw || !family) return result;
    Com<IDWriteFontCollection> fonts;
    if (FAILED(dw->GetSystemFontCollection(fonts.put(), FALSE)) || !fonts) return result;
    UINT32 index = 0;
    BOOL exists = FALSE;
    Com<IDWriteFontFamily> found;
    if (SUCCEEDED(fonts->FindFamilyName(family, &index, &exists)) && exists &&
        SUCCEEDED(fonts->GetFontFamily(index, found.put())) && found) {
        result.family_found = true;
        Com<IDWriteFont> font;
        // the face the icon formats ask for: normal weight, stretch and style
        if (SUCCEEDED(found->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                                  DWRITE_FONT_STYLE_NORMAL, font.put())) &&
            font) {
            BOOL has = FALSE;
            if (SUCCEEDED(font->HasCharacter(code, &has))) result.glyph_found = has != FALSE;
        }
    }
    return result;
}

D2D1_RECT_F icon_em_box(float size, DWRITE_TEXT_ALIGNMENT align, DWRITE_PARAGRAPH_ALIGNMENT paragraph, D2D1_RECT_F box)
{
    float x = box.left, y = box.top;
    if (align == DWRITE_TEXT_ALIGNMENT_CENTER) x = (box.left + box.right - size) / 2;
    else if (align == DWRITE_TEXT_ALIGNMENT_TRAILING) x = box.right - size;
    if (paragraph == DWRITE_PARAGRAPH_ALIGNMENT_CENTER) y = (box.top + box.bottom - size) / 2;
    else if (paragraph == DWRITE_PARAGRAPH_ALIGNMENT_FAR) y = box.bottom - size;
    return D2D1::RectF(x, y, x + size, y + size);
}

// --- geometries, made once ---

// The figures that are filled (or those that are not) as one geometry; null when none are.
static ID2D1PathGeometry* make_geometry(const std::vector<IconFigure>& figures, bool filled)
{
    bool any = false;
    for (const IconFigure& f : figures) any = any || f.filled == filled;
    if (!any) return nullptr;
    Com<ID2D1PathGeometry> path;
    if (FAILED(g_d2d->CreatePathGeometry(path.put())) || !path) return nullptr;
    Com<ID2D1GeometrySink> sink;
    if (FAILED(path->Open(sink.put())) || !sink) return nullptr;
    for (const IconFigure& f : figures) {
        if (f.filled != filled) continue;
        sink->BeginFigure(D2D1::Point2F(f.start.x, f.start.y),
                          filled ? D2D1_FIGURE_BEGIN_FILLED : D2D1_FIGURE_BEGIN_HOLLOW);
        for (const IconSegment& s : f.segments) {
            if (s.curve)
                sink->AddBezier(D2D1::BezierSegment(D2D1::Point2F(s.c1.x, s.c1.y), D2D1::Point2F(s.c2.x, s.c2.y),
                                                    D2D1::Point2F(s.to.x, s.to.y)));
            else sink->AddLine(D2D1::Point2F(s.to.x, s.to.y));
        }
        sink->EndFigure(f.closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
    }
    if (FAILED(sink->Close())) return nullptr;
    return path.detach();
}

void prepare_icons()
{
    release_icons();
    if (!g_d2d || !g_dw || !f_icon_item) return;
    // both icon formats use the one icon family
    wchar_t family[64] = {};
    if (FAILED(f_icon_item->GetFontFamilyName(family, 64))) return;
    for (size_t i = 0; i < kIconShapeCount; i++) {
        const IconShape& s = kIconShapes[i];
        if (icon_source(check_glyph(g_dw, family, s.code), true) != IconSource::Shape) continue;
        std::vector<IconFigure> figures;
        if (!parse_icon_path(s.path, figures)) continue;
        ShapeGeometry g = {s.code, make_geometry(figures, false), make_geometry(figures, true)};
        if (g.lines || g.dots) g_icon_shapes.push_back(g);
    }
    if (g_icon_shapes.empty()) return;
    D2D1_STROKE_STYLE_PROPERTIES round = D2D1::StrokeStyleProperties(D2D1_CAP_STYLE_ROUND, D2D1_CAP_STYLE_ROUND,
                                                                     D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND);
    g_d2d->CreateStrokeStyle(round, nullptr, 0, &g_icon_stroke);
}

void release_icons()
{
    for (ShapeGeometry& s : g_icon_shapes) {
        release(s.lines);
        release(s.dots);
    }
    g_icon_shapes.clear();
    release(g_icon_stroke);
}

static const ShapeGeometry* shape_geometry(wchar_t code)
{
    for (const ShapeGeometry& s : g_icon_shapes)
        if (s.code == code) return &s;
    return nullptr;
}

bool icon_drawn_as_shape(wchar_t code) { return shape_geometry(code) != nullptr; }

// --- drawing ---

bool draw_icon_shape(wchar_t code, IDWriteTextFormat* format, float x0, float y0, float x1, float y1, D2D1_COLOR_F c)
{
    if (!format || (format != f_icon_cat && format != f_icon_item)) return false;
    const ShapeGeometry* shape = shape_geometry(code);
    if (!shape) return false;
    float size = format->GetFontSize();
    D2D1_RECT_F em =
        icon_em_box(size, format->GetTextAlignment(), format->GetParagraphAlignment(), D2D1::RectF(x0, y0, x1, y1));
    D2D1::Matrix3x2F outer;
    g_rt->GetTransform(&outer);
    float k = size / kIconGrid;
    g_rt->SetTransform(D2D1::Matrix3x2F::Scale(k, k) * D2D1::Matrix3x2F::Translation(em.left, em.top) * outer);
    g_brush->SetColor(c);
    // the stroke scales with the transform, so every size keeps the grid's line weight
    if (shape->lines) g_rt->DrawGeometry(shape->lines, g_brush, kIconStroke, g_icon_stroke);
    if (shape->dots) g_rt->FillGeometry(shape->dots, g_brush);
    g_rt->SetTransform(outer);
    return true;
}

void draw_icon(wchar_t code, IDWriteTextFormat* format, float x0, float y0, float x1, float y1, D2D1_COLOR_F c)
{
    draw_text(std::wstring(1, code), format, x0, y0, x1, y1, c);
}
