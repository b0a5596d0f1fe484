// The small panel over the menu while a release check or an update runs: what the worker
// is doing and, during the download, how far it has got.
#include "update/update.h"
#include "render/render.h"
#include "install/install.h"
#include "shell/amounts.h"
#include <cstdio>

float download_fraction(double done, double total) { return clamp01(done / total); }

std::wstring download_amounts(double done, double total, double rate)
{
    std::wstring text = megabytes_text(done) + L" of " + megabytes_text(total);
    if (!(rate > 0)) return text;
    wchar_t r[64];
    swprintf(r, 64, L" \u00b7 %.1f MB/s", rate / 1048576);
    text += r;
    std::wstring left = total > done ? time_left_text((total - done) / rate) : std::wstring();
    if (!left.empty()) text += L" \u00b7 " + left;
    return text;
}

void draw_update_panel()
{
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    draw_panel(290, 230, 990, 450);
    draw_text(L"Update", f_h1, 330, 264, 950, 300, white(1));
    draw_text(g_upd.status, f_body, 330, 322, 950, 348, kPanelText);
    if (g_upd.bytes_total > 0) {
        draw_bar(330, 362, 950, 372, download_fraction(g_upd.bytes_done, g_upd.bytes_total));
        double rate = g_upd.rate.rate(GetTickCount64());
        draw_text(download_amounts(g_upd.bytes_done, g_upd.bytes_total, rate), f_small, 330, 380, 950, 402,
                  kPanelSecondary);
    }
}
