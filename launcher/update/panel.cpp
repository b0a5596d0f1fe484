// The small panel over the menu while a release check or an update runs: what the worker
// is doing and, during the download, how far it has got.
#include "update/update.h"
#include "render/render.h"
#include <cstdio>

void draw_update_panel()
{
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    fill_round(290, 230, 990, 450, 14, D2D1::ColorF(0.07f, 0.025f, 0.045f, 1));
    stroke_round(290, 230, 990, 450, 14, 1.2f, D2D1::ColorF(1, 0.78f, 0.85f, 0.35f));
    draw_text(L"Update", f_h1, 330, 264, 950, 300, D2D1::ColorF(1, 1, 1, 1));
    draw_text(g_upd.status, f_body, 330, 322, 950, 348, D2D1::ColorF(1, 1, 1, 0.9f));
    if (g_upd.bytes_total > 0) {
        float p = (float)(g_upd.bytes_done / g_upd.bytes_total);
        p = p < 0 ? 0 : p > 1 ? 1 : p;
        fill_round(330, 362, 950, 372, 5, D2D1::ColorF(1, 1, 1, 0.12f));
        if (p > 0) fill_round(330, 362, 330 + 620 * p, 372, 5, D2D1::ColorF(1, 0.78f, 0.86f, 0.95f));
        wchar_t done[64], total[64];
        swprintf(done, 64, L"%.0f MB", g_upd.bytes_done / 1048576);
        swprintf(total, 64, L"%.0f MB", g_upd.bytes_total / 1048576);
        draw_text(std::wstring(done) + L" of " + total, f_small, 330, 380, 950, 402, D2D1::ColorF(1, 1, 1, 0.7f));
    }
}
