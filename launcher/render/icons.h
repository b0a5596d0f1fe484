// Icons: the icon font's glyphs where the system font collection has them, and the
// launcher's own line shapes (render/icon_shapes.cpp) where it has not, drawn in the same
// boxes at the same sizes, colours and alphas.
#pragma once
#include "render/render.h"
#include <vector>

// A shape's grid stands for the glyph's em square: at font size S it is drawn S units wide.
constexpr float kIconGrid = 32.0f;
constexpr float kIconStroke = 2.0f;  // in grid units, the same for every shape

struct IconShape {
    wchar_t code;      // the icon font's code point it stands in for
    const char* what;  // what it shows, for the reader
    const char* path;  // the path description (its language is in render/icon_shapes.cpp)
};
extern const IconShape kIconShapes[];
extern const size_t kIconShapeCount;
const IconShape* icon_shape(wchar_t code);  // null when the launcher has no shape for it

// --- reading a path description: plain data, no Direct2D ---
struct IconPoint {
    float x, y;
};
struct IconSegment {
    bool curve;  // a cubic curve through c1 and c2, or a straight line
    IconPoint c1, c2, to;
};
struct IconFigure {
    IconPoint start;
    std::vector<IconSegment> segments;
    bool closed;
    bool filled;  // a dot, filled; every other figure is stroked
};
// The figures of one path description; false (and no figures) for text it cannot read.
bool parse_icon_path(const char* text, std::vector<IconFigure>& figures);

// --- which icons the launcher draws itself ---
// What the system font collection says about one code point of the icon family.
struct GlyphCheck {
    bool family_found;
    bool glyph_found;
};
enum class IconSource { Glyph, Shape };
// The font's glyph when the font has it; the launcher's shape otherwise, when it has one.
IconSource icon_source(GlyphCheck font, bool has_shape);
// Asks the system font collection; a failed call counts as not found.
GlyphCheck check_glyph(IDWriteFactory* dw, const wchar_t* family, UINT32 code);

// Where a glyph's em square of this size sits in a text box, as DirectWrite places a
// one-em line: along x by the text alignment, along y by the paragraph alignment.
D2D1_RECT_F icon_em_box(float size, DWRITE_TEXT_ALIGNMENT align, DWRITE_PARAGRAPH_ALIGNMENT paragraph, D2D1_RECT_F box);

// At start-up, after the text formats: checks every shape's code against the icon font
// and makes a geometry for each one the font cannot draw.
void prepare_icons();
void release_icons();
struct ShapeGeometry {
    wchar_t code;
    ID2D1PathGeometry* lines;  // stroked
    ID2D1PathGeometry* dots;   // filled, or null when the shape has none
};
extern std::vector<ShapeGeometry> g_icon_shapes;  // only the codes the font cannot draw
extern ID2D1StrokeStyle* g_icon_stroke;
// True when this code point is drawn from the launcher's shape.
bool icon_drawn_as_shape(wchar_t code);
// Draws one code point of an icon format (f_icon_cat, f_icon_item) as its shape, centred
// as the glyph would be; false when it is not drawn as a shape (then it is a glyph).
bool draw_icon_shape(wchar_t code, IDWriteTextFormat* format, float x0, float y0, float x1, float y1, D2D1_COLOR_F c);
