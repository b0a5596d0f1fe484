// The modal screens drawn over the menu: the message and yes/no dialog (the update offer with
// the release's notes under its question), and the choice picker of one setting. Their
// buttons and rows answer the mouse (g_targets).
#include "render/render.h"
#include "menu/mouse.h"
#include "menu/navigation.h"
#include "settings/settings.h"
#include "texts/texts.h"
#include <algorithm>

// the notes, laid out whole at their width (and so kept as one layout while they scroll)
static constexpr float kNotesLayoutHeight = 1e5f;

static float notes_width() { return kDialogTextRight - kNotesBarRoom - kDialogTextLeft; }

// The notes in their box, from the line g_notes_line on; the rest is clipped away.
static void draw_notes(const NotesPanel& p, float line_h)
{
    g_notes_last_line = p.last_line;
    if (p.lines_in_view == 0) {  // no room left under the question
        g_notes_last_line = 0;
        return;
    }
    fill_rect(kDialogTextLeft, p.rule_y - 0.5f, kDialogTextRight, p.rule_y + 0.5f, kPanelBorder);
    g_notes_line = std::clamp(g_notes_line, 0, p.last_line);
    float y = p.notes.y0 - g_notes_line * line_h;
    g_rt->PushAxisAlignedClip(D2D1_RECT_F{p.notes.x0, p.notes.y0, p.notes.x1, p.notes.y1}, D2D1_ANTIALIAS_MODE_ALIASED);
    draw_text(g_confirm_notes, f_small, p.notes.x0, y, p.notes.x1, y + kNotesLayoutHeight, white(0.8f));
    g_rt->PopAxisAlignedClip();
    if (p.last_line == 0) return;
    float x0 = kDialogTextRight - 3, x1 = kDialogTextRight;
    Span thumb = scroll_thumb(p.notes.y0, p.notes.y1, g_notes_line, p.lines_in_view, p.lines_in_view + p.last_line);
    fill_round(x0, p.notes.y0, x1, p.notes.y1, 1.5f, kBarTrack);
    fill_round(x0, thumb.y0, x1, thumb.y1, 1.5f, kScrollThumb);
    draw_text(kNotesHintPlace, tr(Text::notes_hint), kDialogHint, 0, p.dialog.bottom);
}

// a line's height is the font's, whatever the line holds
float notes_line_height() { return text_height(L"0", f_small, notes_width()); }

NotesPanel offer_notes_panel()
{
    const Rect text = kDialogTextPlace.box;
    return notes_panel(text_height(g_msg_text, f_body, text.x1 - text.x0),
                       text_height(g_confirm_notes, f_small, notes_width()), notes_line_height());
}

void draw_dialog(bool yes_no)
{
    const Rect text = kDialogTextPlace.box;
    bool notes = yes_no && !g_confirm_notes.empty();
    NotesPanel n{};
    if (notes) n = offer_notes_panel();
    DialogPanel d = notes ? n.dialog : dialog_panel(text_height(g_msg_text, f_body, text.x1 - text.x0));
    dim(kDialogDim);
    draw_panel(kDialogLeft, d.top, kDialogRight, d.bottom);
    draw_text(kDialogTitlePlace, g_msg_title, white(1), 0, d.top);
    draw_text_in(kDialogTextPlace, {text.x0, d.text_top, text.x1, notes ? n.rule_y : d.text_bottom}, g_msg_text,
                 white(0.88f));
    if (notes) draw_notes(n, notes_line_height());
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
