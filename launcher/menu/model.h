// The menu model: categories over items, the abstract keys that move through them, and
// the clickable boxes the last drawn menu recorded. Plain data, owned by the UI thread.
#pragma once
#include "texts/texts.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class Key : int32_t { Left = 0, Right = 1, Up = 2, Down = 3, Select = 4, Back = 5 };

struct Item {
    std::wstring label;
    wchar_t icon;                         // a Segoe MDL2 Assets code point
    std::function<std::wstring()> value;  // drawn under the selected item, every frame
    std::function<void()> action;
};

struct Category {
    std::wstring label;
    wchar_t icon;
    std::vector<Item> items;
    int32_t sel = 0;
    float sel_pos = 0.0f;
};

// In logical 1280 x 720 units; all four edges belong to the box. item -1 is a tab.
struct HitBox {
    float x0, y0, x1, y1;
    int32_t cat;
    int32_t item;
};

extern std::vector<Category> g_cats;
extern int32_t g_cat;
extern float g_cat_pos;
extern std::vector<HitBox> g_hits;

// Sets g_cat to every category whose label is exactly the entry's text in the language in use
// (so the last wins).
void select_category(Text label);
// The first recorded box holding the logical point, or null.
const HitBox* hit_box_at(float px, float py);
// A click on the menu at a logical point: a tab selects its category, an item is
// selected by the first click and run by the second. A box of another category than the
// current one, or of a row that category does not have, is ignored.
void click_menu(float px, float py);
