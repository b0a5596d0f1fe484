// The modal screens drawn over the menu: the message and yes/no dialog, and the choice
// picker of one setting. Their buttons and rows answer the mouse (g_targets).
#include "render/render.h"
#include "menu/mouse.h"
#include "menu/navigation.h"
#include "settings/settings.h"
#include "texts/texts.h"
#include <algorithm>

void draw_dialog(bool yes_no)
{
    const Rect text = kDialogTextPlace.box;
    DialogPanel d = dialog_panel(text_height(g_msg_text, f_body, text.x1 - text.x0));
    dim(kDialogDim);
    draw_panel(kDialogLeft, d.top, kDialogRight, d.bottom);
    draw_text(kDialogTitlePlace, g_msg_title, white(1), 0, d.top);
    draw_text_in(kDialogTextPlace, {text.x0, d.text_top, text.x1, d.text_bottom}, g_msg_text, white(0.88f));
    if (yes_no) {
        draw_button(button_box(d.bottom, 0), kButtonLabelPlace, tr(Text::yes_button), Target::Yes);
        draw_button(button_box(d.bottom, 1), kButtonLabelPlace, tr(Text::no_button), Target::No);
    } else {
        draw_button(button_box(d.bottom, 0), kButtonLabelPlace, tr(Text::ok_button), Target::Ok);
    }
    add_target(kDialogLeft, d.top, kDialogRight, d.bottom, Target::Panel);
}

void draw_choice_picker()
{
    if (!choice_setting()) return;
    const Setting& s = *choice_setting();
    PanelList list;
    list.title = s.label;
    list.count = (int32_t)s.choices.size();
    int cur = setting_index(s);
    list.row = [&](int32_t k) { return PanelRow{s.choices[k].second, L"", k == cur}; };
    list.sel = g_choice_sel;
    // the list follows the highlight, wherever the keys, the controller or the mouse moved it
    g_choice_first = scroll_to_show(g_choice_first, g_choice_sel, list.count, list_panel_of(list).visible);
    list.first = g_choice_first;
    list.hint = tr(Text::list_hint).c_str();
    draw_list_panel(list);
}
