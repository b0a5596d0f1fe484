// A list in a panel beside the menu's list, as the choice picker and the package browser draw
// it: a title; rows with a highlight, a check mark and maybe a detail line; a thin scroll bar
// while more rows are there than show; a status text; and one row set apart below a rule.
#include "render/render.h"
#include "menu/mouse.h"
#include <algorithm>

static constexpr float kRowLeft = 776, kRowRight = 1184;

ListPanel list_panel_of(const PanelList& list)
{
    float row_h = list.details ? kDetailRowHeight : kPlainRowHeight;
    float apart_h = list.apart.title.empty() ? 0 : list.apart.detail.empty() ? kPlainRowHeight : kDetailRowHeight;
    return list_panel(list.count, row_h, list.status.empty() ? 0 : list.status_h, apart_h, list.most);
}

static void draw_row(const PanelRow& r, float y, float row_h, bool lit, int32_t index)
{
    float y0 = y - kRowLitAbove, y1 = y + row_h - kRowLitBelow;
    if (lit) fill_round(kRowLeft, y0, kRowRight, y1, 8, kRowHighlight);
    float title = r.dimmed ? 0.4f : lit ? 1.0f : 0.7f, detail = r.dimmed ? 0.35f : lit ? kLitDetail.a : 0.5f;
    if (r.detail.empty()) {
        draw_text(kRowTextPlace, r.title, white(title), 0, y);
    } else {
        draw_text(kRowTitlePlace, r.title, white(title), 0, y);
        draw_text(kRowDetailPlace, r.detail, white(detail), 0, y);
    }
    if (r.checked) draw_icon(L'\xE73E', f_icon_item, 774, y0, 818, y1, kCheckMark);
    add_target(kRowLeft, y0, kRowRight, y1, Target::Row, index);
}

void draw_list_panel(const PanelList& list)
{
    ListPanel l = list_panel_of(list);
    dim(kSideDim);
    draw_panel(kSidePanelLeft, l.top, kSidePanelRight, l.bottom);
    draw_text(kListTitlePlace, list.title, white(1), 0, l.top);

    int32_t first = std::clamp(list.first, 0, std::max(0, list.count - l.visible));
    for (int32_t i = 0; i < l.visible && first + i < list.count; i++)
        draw_row(list.row(first + i), l.rows_top + l.row_h * i, l.row_h, first + i == list.sel, first + i);
    if (list.count > l.visible) {
        float y0 = l.rows_top - kRowLitAbove, y1 = l.rows_top + l.row_h * l.visible - kRowLitBelow;
        Span thumb = scroll_thumb(y0, y1, first, l.visible, list.count);
        fill_round(kScrollBarLeft, y0, kScrollBarRight, y1, 1.5f, kBarTrack);
        fill_round(kScrollBarLeft, thumb.y0, kScrollBarRight, thumb.y1, 1.5f, kScrollThumb);
    }

    if (!list.status.empty())
        draw_text_in(kListStatusPlace, moved({816, 2, 1176, list.status_h}, 0, l.status_top), list.status, white(0.7f));
    if (!list.apart.title.empty()) {
        // the rule halfway between what is above and the row's highlight
        float rule = l.apart_top - kRowLitAbove - (kApartGap + kRowLitBelow - kRowLitAbove) / 2;
        fill_rect(kRowLeft, rule - 0.5f, kRowRight, rule + 0.5f, kPanelBorder);
        draw_row(list.apart, l.apart_top, l.apart_h, list.sel == list.count, list.count);
    }
    add_target(kSidePanelLeft, l.top, kSidePanelRight, l.bottom, Target::Panel);
    if (list.hint) draw_hint(list.hint);
}
