// The small panel over the menu while a release check or an update runs: what the worker
// is doing and, during the download, how far it has got.
#include "update/update.h"
#include "render/render.h"
#include <cstdio>

float download_fraction(double done, double total)
{
    float p = (float)(done / total);
    return p > 1 ? 1 : p > 0 ? p : 0;  // also a NaN to 0
}

std::wstring download_amounts(double done, double total)
{
    // binary megabytes, rounded to whole ones by the format
    wchar_t a[64], b[64];
    swprintf(a, 64, L"%.0f MB", done / 1048576);
    swprintf(b, 64, L"%.0f MB", total / 1048576);
    return std::wstring(a) + L" of " + b;
}

void draw_update_panel()
{
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    fill_round(290, 230, 990, 450, 14, D2D1::ColorF(0.07f, 0.025f, 0.045f, 1));
    stroke_round(290, 230, 990, 450, 14, 1.2f, D2D1::ColorF(1, 0.78f, 0.85f, 0.35f));
    draw_text(L"Update", f_h1, 330, 264, 950, 300, D2D1::ColorF(1, 1, 1, 1));
    draw_text(g_upd.status, f_body, 330, 322, 950, 348, D2D1::ColorF(1, 1, 1, 0.9f));
    if (g_upd.bytes_total > 0) {
        float p = download_fraction(g_upd.bytes_done, g_upd.bytes_total);
        fill_round(330, 362, 950, 372, 5, D2D1::ColorF(1, 1, 1, 0.12f));
        if (p > 0) fill_round(330, 362, 330 + 620 * p, 372, 5, D2D1::ColorF(1, 0.78f, 0.86f, 0.95f));
        draw_text(download_amounts(g_upd.bytes_done, g_upd.bytes_total), f_small, 330, 380, 950, 402,
                  D2D1::ColorF(1, 1, 1, 0.7f));
    }
}
