// The modal screens drawn over the menu: the message and yes/no dialog, and the choice
// picker of one setting. Both draw in content space and record no hit boxes.
#include "render/render.h"
#include "menu/navigation.h"
#include "settings/settings.h"
#include <algorithm>

// a rectangle far larger than the canvas, so the dim covers the letterbox bands too
static void dim(float alpha) { fill_rect(-2000, -2000, 4000, 4000, black(alpha)); }

float picker_top(int n) { return std::max(360.0f - (96.0f + 40.0f * n) / 2, 60.0f); }

void draw_dialog(bool yes_no)
{
    dim(0.55f);
    draw_panel(290, 220, 990, 500);
    draw_text(g_msg_title, f_h1, 330, 254, 950, 290, white(1));
    draw_text(g_msg_text, f_body, 330, 308, 950, 438, white(0.88f));
    draw_text(yes_no ? L"Enter / A  Yes        Esc / B  No" : L"Enter / A  OK", f_small, 330, 454, 950, 478,
              kDialogHint);
}

void draw_choice_picker()
{
    if (g_choice_setting < 0 || g_choice_setting >= (int)g_settings.size()) return;
    const Setting& s = g_settings[g_choice_setting];
    int n = (int)s.choices.size();
    float top = picker_top(n), h = 96.0f + 40.0f * n;
    dim(0.35f);
    draw_panel(760, top, 1200, top + h);
    draw_text(s.label, f_cat, 760, top + 22, 1200, top + 50, white(1));
    int cur = setting_index(s);
    for (int k = 0; k < n; k++) {
        float y = top + 66 + 40.0f * k;
        bool lit = k == g_choice_sel;
        if (lit) fill_round(776, y - 4, 1184, y + 34, 8, kBarTrack);
        draw_text(s.choices[k].second, f_body, 816, y + 4, 1176, y + 32, white(lit ? 1.0f : 0.7f));
        if (k == cur) draw_icon(L'\xE73E', f_icon_item, 774, y - 6, 818, y + 38, kCheckMark);
    }
}
