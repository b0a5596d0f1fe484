// The drawing objects: two factories and the text formats made once, the render target
// with its two brushes made on the first frame and again after a lost device, and the
// 1280 x 720 logical canvas's scale and letterbox.
#include "render/render.h"
#include "render/icons.h"
#include "shell/com.h"
#include "shell/log.h"
#include "shell/shell.h"
#include "shell/system.h"
#include "texts/texts.h"
#include <algorithm>

// Sizes are logical units: text is drawn under the content transform and scales with it.
static const struct {
    IDWriteTextFormat** format;
    const wchar_t* family;
    DWRITE_FONT_WEIGHT weight;
    float size;
    DWRITE_TEXT_ALIGNMENT align;
    DWRITE_PARAGRAPH_ALIGNMENT paragraph;
    // clang-format off
} kFormats[] = {
    // format       family                weight                          size  text                               paragraph
    {&f_small,     L"Segoe UI",          DWRITE_FONT_WEIGHT_NORMAL,      15,   DWRITE_TEXT_ALIGNMENT_LEADING,     DWRITE_PARAGRAPH_ALIGNMENT_NEAR},
    {&f_cat,       L"Segoe UI",          DWRITE_FONT_WEIGHT_SEMI_BOLD,   18,   DWRITE_TEXT_ALIGNMENT_CENTER,      DWRITE_PARAGRAPH_ALIGNMENT_NEAR},
    {&f_item,      L"Segoe UI",          DWRITE_FONT_WEIGHT_NORMAL,      21,   DWRITE_TEXT_ALIGNMENT_LEADING,     DWRITE_PARAGRAPH_ALIGNMENT_CENTER},
    {&f_item_sel,  L"Segoe UI",          DWRITE_FONT_WEIGHT_SEMI_BOLD,   25,   DWRITE_TEXT_ALIGNMENT_LEADING,     DWRITE_PARAGRAPH_ALIGNMENT_CENTER},
    {&f_desc,      L"Segoe UI",          DWRITE_FONT_WEIGHT_NORMAL,      15,   DWRITE_TEXT_ALIGNMENT_LEADING,     DWRITE_PARAGRAPH_ALIGNMENT_NEAR},
    {&f_h1,        L"Segoe UI",          DWRITE_FONT_WEIGHT_SEMI_BOLD,   26,   DWRITE_TEXT_ALIGNMENT_LEADING,     DWRITE_PARAGRAPH_ALIGNMENT_NEAR},
    {&f_body,      L"Segoe UI",          DWRITE_FONT_WEIGHT_NORMAL,      17,   DWRITE_TEXT_ALIGNMENT_LEADING,     DWRITE_PARAGRAPH_ALIGNMENT_NEAR},
    {&f_icon_cat,  L"Segoe MDL2 Assets", DWRITE_FONT_WEIGHT_NORMAL,      46,   DWRITE_TEXT_ALIGNMENT_CENTER,      DWRITE_PARAGRAPH_ALIGNMENT_NEAR},
    {&f_icon_item, L"Segoe MDL2 Assets", DWRITE_FONT_WEIGHT_NORMAL,      30,   DWRITE_TEXT_ALIGNMENT_CENTER,      DWRITE_PARAGRAPH_ALIGNMENT_CENTER},
    {&f_mono,      L"Consolas",          DWRITE_FONT_WEIGHT_NORMAL,      13,   DWRITE_TEXT_ALIGNMENT_LEADING,     DWRITE_PARAGRAPH_ALIGNMENT_NEAR},
};
// clang-format on

// the background gradient, top to bottom
static const D2D1_GRADIENT_STOP kBgStops[] = {
    {0.0f, {0.22f, 0.05f, 0.10f, 1.0f}},
    {0.55f, {0.10f, 0.03f, 0.07f, 1.0f}},
    {1.0f, {0.03f, 0.015f, 0.03f, 1.0f}},
};

static void create_one_line_formats();
static void create_text_formats();

void create_factories()
{
    release_drawing_caches();  // they belong to the factories and formats made here
    HRESULT hr = D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, &g_d2d);
    if (FAILED(hr)) log_hresult(L"could not make the Direct2D factory: nothing is drawn", hr);
    hr = DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory), reinterpret_cast<IUnknown**>(&g_dw));
    if (FAILED(hr)) log_hresult(L"could not make the DirectWrite factory: no text is drawn", hr);
    create_text_formats();
}

// The formats in the locale of the language in use: the system's font fallback picks the
// font for a script by it (Japanese, Korean and Chinese faces for the same characters).
static void create_text_formats()
{
    if (!g_dw) return;
    const wchar_t* locale = current_language().locale;
    for (const auto& f : kFormats) {
        IDWriteTextFormat* format = nullptr;
        HRESULT hr = g_dw->CreateTextFormat(f.family, nullptr, f.weight, DWRITE_FONT_STYLE_NORMAL,
                                            DWRITE_FONT_STRETCH_NORMAL, f.size, locale, &format);
        if (FAILED(hr)) log_hresult(std::wstring(L"could not make a text format of ") + f.family, hr);
        if (format) {
            format->SetTextAlignment(f.align);
            format->SetParagraphAlignment(f.paragraph);
            format->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
        }
        *f.format = format;
    }
    create_one_line_formats();
    prepare_icons();
}

// the one-line formats: a copy of their model that does not wrap and trims with an ellipsis
static const struct {
    IDWriteTextFormat** format;
    IDWriteTextFormat** like;
    // clang-format off
} kOneLineFormats[] = {
    // format        model
    {&f_body_line,   &f_body},
    {&f_small_line,  &f_small},
    {&f_mono_line,   &f_mono},
};
// clang-format on

static void create_one_line_formats()
{
    for (const auto& f : kOneLineFormats) {
        IDWriteTextFormat* like = *f.like;
        IDWriteTextFormat* format = nullptr;
        if (!like) continue;
        wchar_t family[64] = {};
        like->GetFontFamilyName(family, 64);
        g_dw->CreateTextFormat(family, nullptr, like->GetFontWeight(), like->GetFontStyle(), like->GetFontStretch(),
                               like->GetFontSize(), current_language().locale, &format);
        if (format) {
            format->SetTextAlignment(like->GetTextAlignment());
            format->SetParagraphAlignment(like->GetParagraphAlignment());
            format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
            Com<IDWriteInlineObject> ellipsis;  // the format keeps its own reference
            g_dw->CreateEllipsisTrimmingSign(format, ellipsis.put());
            DWRITE_TRIMMING trimming = {DWRITE_TRIMMING_GRANULARITY_CHARACTER, 0, 0};
            format->SetTrimming(&trimming, ellipsis.get());
        }
        *f.format = format;
    }
}

void use_text_locale()
{
    if (!g_dw) return;
    release_drawing_caches();
    for (const auto& f : kFormats) release(*f.format);
    for (const auto& f : kOneLineFormats) release(*f.format);
    create_text_formats();
}

// The gradient runs down the canvas only, so one column of its 720 rows holds all of it.
static void paint_background_strip()
{
    if (!g_bg) return;
    Com<ID2D1BitmapRenderTarget> strip;
    if (FAILED(g_rt->CreateCompatibleRenderTarget(D2D1::SizeF(1, 720), D2D1::SizeU(1, 720), strip.put())) || !strip)
        return;
    strip->BeginDraw();
    strip->FillRectangle(D2D1::RectF(0, 0, 1, 720), g_bg);
    if (SUCCEEDED(strip->EndDraw())) strip->GetBitmap(&g_bg_strip);
}

// The last failure to make the render target, so that a run of them, one a frame, is one line.
static HRESULT s_target_failure = S_OK;

void create_render_target()
{
    if (!g_d2d) return;
    RECT rc = {};
    GetClientRect(g_hwnd, &rc);
    // the DPI of the window's monitor, which may not be the system's (WM_DPICHANGED keeps it so)
    float dpi = (float)window_dpi(g_hwnd);
    HRESULT hr = g_d2d->CreateHwndRenderTarget(
        D2D1::RenderTargetProperties(D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(), dpi, dpi),
        D2D1::HwndRenderTargetProperties(g_hwnd, D2D1::SizeU(rc.right - rc.left, rc.bottom - rc.top)), &g_rt);
    if (FAILED(hr) || !g_rt) {
        if (hr != s_target_failure) log_hresult(L"could not make the render target; trying again each frame", hr);
        s_target_failure = hr;
        return;
    }
    if (s_target_failure != S_OK) log_line(L"the render target is made again");
    s_target_failure = S_OK;
    g_rt->CreateSolidColorBrush(D2D1::ColorF(1.0f, 1.0f, 1.0f, 1.0f), &g_brush);
    Com<ID2D1GradientStopCollection> stops;  // the brush keeps its own reference
    g_rt->CreateGradientStopCollection(kBgStops, 3, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, stops.put());
    if (stops) {
        g_rt->CreateLinearGradientBrush(D2D1::LinearGradientBrushProperties(D2D1::Point2F(0, 0), D2D1::Point2F(0, 720)),
                                        stops.get(), &g_bg);
    }
    paint_background_strip();
}

void release_render_target()
{
    release(g_bg_strip);
    release(g_bg);
    release(g_brush);
    release(g_rt);
}

void resize_render_target(uint32_t w, uint32_t h)
{
    if (g_rt) g_rt->Resize(D2D1::SizeU(w, h));
}

bool target_is_occluded() { return g_rt && (g_rt->CheckWindowState() & D2D1_WINDOW_STATE_OCCLUDED); }

void update_layout()
{
    D2D1_SIZE_F size = g_rt->GetSize();
    g_w = size.width;
    g_h = size.height;
    g_scale = std::min(g_w / 1280.0f, g_h / 720.0f);
}

void use_background_space() { g_rt->SetTransform(D2D1::Matrix3x2F::Scale(g_w / 1280.0f, g_h / 720.0f)); }

void use_content_space()
{
    float ox = (g_w - 1280.0f * g_scale) / 2, oy = (g_h - 720.0f * g_scale) / 2;
    g_rt->SetTransform(D2D1::Matrix3x2F::Scale(g_scale, g_scale) * D2D1::Matrix3x2F::Translation(ox, oy));
}

D2D1_POINT_2F client_to_logical(int x, int y, float dpi, float w, float h, float s)
{
    // a click comes in client pixels; the target works in units of 96 per inch at its DPI
    float ux = x * 96.0f / dpi, uy = y * 96.0f / dpi;
    float ox = (w - 1280.0f * s) / 2, oy = (h - 720.0f * s) / 2;
    return D2D1::Point2F((ux - ox) / s, (uy - oy) / s);
}

D2D1_POINT_2F client_to_logical(int x, int y)
{
    float dpi_x = 96.0f, dpi_y = 96.0f;
    if (g_rt) g_rt->GetDpi(&dpi_x, &dpi_y);
    // both axes share one DPI on every display Windows supports
    if (dpi_x <= 0) dpi_x = 96.0f;
    return client_to_logical(x, y, dpi_x, g_w, g_h, g_scale);
}
