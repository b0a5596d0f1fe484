// The small panel over the menu while a release check or an update runs: what the worker
// is doing and, during the download, how far it has got.
#include "update/update.h"
#include "render/render.h"
#include "install/install.h"
#include "shell/amounts.h"
#include "texts/numbers.h"
#include "texts/texts.h"
#include "update/download.h"

float download_fraction(double done, double total) { return clamp01(done / total); }

std::wstring download_amounts(double done, double total, double rate)
{
    std::wstring text = tr(Text::amounts, {{L"done", bytes_text(done)}, {L"total", bytes_text(total)}});
    if (!(rate > 0)) return text;
    text += L" \u00b7 " + tr(Text::rate_unit, {{L"n", decimal_text(rate / 1048576, 1)}});
    std::wstring left = total > done ? time_left_text((total - done) / rate) : std::wstring();
    if (!left.empty()) text += L" \u00b7 " + left;
    return text;
}

void draw_update_panel()
{
    const float top = 230, bottom = 500;
    // what needs no figure of the record is drawn before its lock, which the worker waits for
    dim(kDialogDim);
    draw_panel(kDialogLeft, top, kDialogRight, bottom);
    draw_text(kDialogTitlePlace, tr(g_update_title), white(1), 0, top);
    bool can_stop = download_can_be_stopped();  // it takes the lock itself
    std::lock_guard<std::mutex> lock(g_upd.mutex);
    draw_text(kUpdateStatusPlace, g_upd.status, kPanelText, 0, top);
    if (g_upd.bytes_total > 0) {
        draw_bar(kDialogTextLeft, top + 132, kDialogTextRight, top + 142,
                 download_fraction(g_upd.bytes_done, g_upd.bytes_total));
        double rate = g_upd.rate.rate(GetTickCount64());
        draw_text(kUpdateAmountsPlace, download_amounts(g_upd.bytes_done, g_upd.bytes_total, rate), kPanelSecondary, 0,
                  top);
    }
    if (can_stop)
        draw_button(button_box(bottom, 0, kWideButtonWidth), kWideButtonLabelPlace, tr(Text::stop_update_button),
                    Target::Stop);
    else draw_text(kPanelHintPlace, tr(Text::please_wait), kDialogHint, 0, bottom);
    add_target(kDialogLeft, top, kDialogRight, bottom, Target::Panel);
}
