// One frame: the gradient with its three moving ribbons, the header with the clock, and
// the body of the current screen; and the cross menu with its eased bar and list.
#include "render/render.h"
#include "install/install.h"
#include "menu/model.h"
#include "menu/navigation.h"
#include "shell/com.h"
#include "shell/idle.h"
#include "shell/log.h"
#include "shell/shell.h"
#include "texts/texts.h"
#include "update/update.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>

// --- arithmetic of the frame ---

float ease_toward(float pos, float target, float rate)
{
    float next = pos + (target - pos) * rate;
    return std::fabs(target - next) < 0.002f ? target : next;
}

float category_alpha(float d)
{
    float a = std::fabs(d);
    return a < 1 ? 1 - 0.55f * a : 0.45f / (0.6f + 0.4f * a);
}

float item_top(float d)
{
    if (d >= 0) return 300 + 62 * d + 68 * std::fmin(d, 0.5f);
    if (d > -1) return 300 + 204 * d;
    return 96 + 62 * (d + 1);
}

float ribbon_top(int i, float x, float t)
{
    float a1 = 0.0042f * x + (0.35f + 0.1f * i) * t + 1.3f * i;
    float a2 = 0.011f * x - (0.22f + 0.07f * i) * t + i;
    return 470 + 26 * i + 34 * std::sin(a1) + 16 * std::sin(a2);
}

float ribbon_bottom(int i, float x, float t)
{
    float a3 = 0.0065f * x + 0.3f * t + 2.1f * i;
    return ribbon_top(i, x, t) + 26 + 18 * std::sin(a3);
}

std::wstring clock_text(const SYSTEMTIME& now)
{
    wchar_t buf[64];
    swprintf(buf, 64, L"%02d/%02d  %02d:%02d", now.wDay, now.wMonth, now.wHour, now.wMinute);
    return buf;
}

// --- background and header ---

// A path through the ribbon's crest; a band also comes back along its lower edge.
static void draw_ribbon(int i, float t)
{
    for (int band = 1; band >= 0; band--) {
        Com<ID2D1PathGeometry> path;
        g_d2d->CreatePathGeometry(path.put());
        if (!path) return;
        Com<ID2D1GeometrySink> sink;
        path->Open(sink.put());
        if (sink) {
            sink->BeginFigure(D2D1::Point2F(-10, ribbon_top(i, -10, t)),
                              band ? D2D1_FIGURE_BEGIN_FILLED : D2D1_FIGURE_BEGIN_HOLLOW);
            for (int x = 0; x <= 1300; x += 20) sink->AddLine(D2D1::Point2F((float)x, ribbon_top(i, (float)x, t)));
            if (band)
                for (int x = 1300; x >= 0; x -= 20)
                    sink->AddLine(D2D1::Point2F((float)x, ribbon_bottom(i, (float)x, t)));
            sink->EndFigure(band ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
            sink->Close();
            if (band) {
                g_brush->SetColor(ribbon_fill(i));
                g_rt->FillGeometry(path.get(), g_brush);
            } else {
                g_brush->SetColor(ribbon_crest(i));
                g_rt->DrawGeometry(path.get(), g_brush, 1.4f);
            }
        }
    }
}

static void draw_background(float t)
{
    use_background_space();
    // the ribbons are a function of the clock alone
    if (add_to_digest({5, g_w, g_h, t})) return;
    // a unit past every edge, so no edge pixel is left part-covered: nothing is cleared
    // under the background (see draw_frame)
    D2D1_RECT_F all = D2D1::RectF(-1, -1, 1281, 721);
    // nearest rows of the strip are the gradient's own colours, at a fraction of the cost
    // of filling with the gradient brush itself where the rasteriser is software
    if (g_bg_strip) g_rt->DrawBitmap(g_bg_strip, all, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
    else g_rt->FillRectangle(all, g_bg);
    for (int i = 0; i < 3; i++) draw_ribbon(i, t);
}

static void draw_header()
{
    draw_text(kTitlePlace, L"Duskmarrow", white(0.75f));
    draw_text(kVersionPlace, L"Cellforge " + version_text(), kVersionLine);
    SYSTEMTIME now;
    GetLocalTime(&now);
    f_small->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_TRAILING);
    draw_text(kClockPlace, clock_text(now), white(0.8f));
    f_small->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
}

// With the system's animations off the bar and the list jump to their places.
static void advance_animations()
{
    bool slide = g_idle.show_animations;
    g_cat_pos = ease_toward(g_cat_pos, (float)g_cat, slide ? 0.2f : 1.0f);
    for (Category& c : g_cats) c.sel_pos = ease_toward(c.sel_pos, (float)c.sel, slide ? 0.22f : 1.0f);
}

// --- the menu ---

// A tab that would cross the canvas's side fades out; one gone altogether takes no clicks.
static void draw_category_bar()
{
    for (int i = 0; i < (int)g_cats.size(); i++) {
        const Category& c = g_cats[i];
        float d = i - g_cat_pos;
        float cx = 330 + 160 * d;
        float fade = tab_fade(cx - 60, cx + 60);
        if (fade <= 0) continue;
        draw_icon(c.icon, f_icon_cat, cx - 60, 170, cx + 60, 234, white(category_alpha(d) * fade));
        if (i == g_cat) draw_text(kTabLabelPlace, c.label, white(0.95f * fade), cx);
        g_hits.push_back({cx - 60, 170, cx + 60, 266, i, -1});
    }
}

// The choice picker and the package browser stand over the right of the list.
static bool panel_beside_list() { return list_over_menu(); }

// Rows lie between the bar and the hint line, and between the header and the bar; one that
// would cross an edge fades out (row_fade) and takes no clicks once gone.
static void draw_item_list(float t)
{
    const Category& c = g_cats[g_cat];
    bool beside = panel_beside_list();
    for (int j = 0; j < (int)c.items.size(); j++) {
        const Item& item = c.items[j];
        float d = j - c.sel_pos;
        float y = item_top(d);
        bool selected = j == c.sel;
        float top = selected ? y - kSelectedRowAbove : y, bottom = selected ? y + kSelectedRowBelow : y + kRowHeight;
        float fade = row_fade(top, bottom);
        if (fade <= 0) continue;
        float alpha = (selected ? 1.0f : d >= 0 ? kRowBelowAlpha : kRowAboveBarAlpha) * fade;
        if (selected) fill_round(278, top, 1080, bottom, 10, white((0.07f + 0.03f * std::sin(2.2f * t)) * fade));
        draw_icon(item.icon, f_icon_item, 296, y, 360, y + 52, white(alpha));
        if (selected) {
            draw_text(beside ? kSelectedLabelBesidePanelPlace : kSelectedLabelPlace, item.label, white(alpha), 0, y);
            D2D1_COLOR_F value = kValueText;
            value.a *= fade;
            if (item.value) draw_text(beside ? kValueBesidePanelPlace : kValuePlace, item.value(), value, 0, y);
        } else {
            draw_text(kItemLabelPlace, item.label, white(alpha), 0, y);
        }
        g_hits.push_back({278, top, 1080, bottom, g_cat, j});
    }
}

void draw_menu(float t)
{
    g_hits.clear();
    draw_category_bar();
    if (g_cat >= 0 && g_cat < (int)g_cats.size()) draw_item_list(t);
}

void draw_hint(const wchar_t* text) { draw_text(kHintPlace, text, white(0.5f)); }

// --- the frame ---

// DUSK_EXIT_AFTER_FRAMES=N closes the window after N presented frames, so that a benchmark
// can time a run of a known length. Unset, it does nothing.
static void count_frame_for_benchmark()
{
    static long limit = -1, frames = 0;
    if (limit < 0) {
        const char* v = std::getenv("DUSK_EXIT_AFTER_FRAMES");
        limit = v ? std::atol(v) : 0;
    }
    if (limit > 0 && ++frames == limit) PostMessageW(g_hwnd, WM_CLOSE, 0, 0);
}

static void draw_body(float t)
{
    begin_targets();
    switch (g_mode) {
    case Mode::Menu:
        draw_menu(t);
        draw_hint(tr(Text::menu_hint).c_str());
        break;
    case Mode::Installing:
        draw_install_panel();  // locks g_inst itself
        break;
    case Mode::Message:
        draw_menu(t);
        draw_dialog(false);
        break;
    case Mode::Confirm:
        draw_menu(t);
        draw_dialog(true);
        break;
    case Mode::Choice:
        draw_menu(t);
        draw_choice_picker();
        break;
    case Mode::Updating:
        draw_menu(t);
        draw_update_panel();  // locks g_upd itself
        break;
    case Mode::Browse:
        draw_menu(t);
        draw_package_browser();
        break;
    case Mode::Backups:
        draw_menu(t);
        draw_backup_list();
        break;
    }
}

// Everything a frame draws, from the layout on; a digest pass goes through the same.
static void compose_frame(float t)
{
    update_layout();
    // no clear: the opaque background covers every pixel, and under a software rasteriser
    // a clear costs as much as the background itself
    draw_background(t);
    use_content_space();
    draw_header();
    draw_body(t);
}

uint64_t frame_digest()
{
    if (!g_rt) return 0;
    g_digest = {true, kDigestBasis};
    compose_frame(animation_seconds());
    g_digest.only = false;
    return g_digest.hash;
}

void draw_frame()
{
    if (!g_rt) create_render_target();
    if (!g_rt || !g_brush || !g_bg) return;
    float t = animation_seconds_for_frame();
    advance_animations();

    g_rt->BeginDraw();
    g_digest = {false, kDigestBasis};
    compose_frame(t);
    g_drawn_digest = g_digest.hash;
    g_idle.repaint = false;
    g_idle.frames++;
    HRESULT drawn = g_rt->EndDraw();
    if (drawn == (HRESULT)D2DERR_RECREATE_TARGET) {
        log_hresult(L"the drawing device was lost; the render target is made again", drawn);
        release_render_target();
    } else {
        // the window state right after a frame reports the present's occlusion until asked
        // once; asking here lets the next check see the window as it is then
        g_rt->CheckWindowState();
    }
    count_frame_for_benchmark();
}
