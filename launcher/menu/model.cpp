// The menu model's operations: selecting a category by its label's entry and the click hit test.
#include "menu/model.h"
#include "menu/navigation.h"

void select_category(Text label)
{
    for (size_t i = 0; i < g_cats.size(); i++)
        if (g_cats[i].label == tr(label)) g_cat = (int32_t)i;
}

const HitBox* hit_box_at(float px, float py)
{
    for (const HitBox& b : g_hits)
        if (b.x0 <= px && px <= b.x1 && b.y0 <= py && py <= b.y1) return &b;
    return nullptr;
}

void click_menu(float px, float py)
{
    const HitBox* box = hit_box_at(px, py);
    if (!box || box->cat < 0 || box->cat >= (int32_t)g_cats.size()) return;
    if (box->item < 0) {
        g_cat = box->cat;
        return;
    }
    // the boxes are those of the last drawn frame: a category changed since (by a key in
    // the same pass) leaves boxes of rows that are not there now
    if (box->cat != g_cat) return;
    Category& c = g_cats[g_cat];
    if (box->item >= (int32_t)c.items.size()) return;
    if (box->item == c.sel) on_key(Key::Select);
    else c.sel = box->item;
}
