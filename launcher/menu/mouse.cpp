// What the mouse does by screen mode: on the menu its tabs and rows; on a panel over the menu
// a row, a button, or a click beside the panel, each as the key it stands for.
#include "menu/mouse.h"
#include "menu/model.h"
#include "menu/navigation.h"
#include "menu/package_browser.h"
#include "menu/backup_list.h"
#include "settings/settings.h"

Aim aim_at(const std::vector<TargetBox>& boxes, float px, float py)
{
    for (const TargetBox& b : boxes)
        if (b.x0 <= px && px <= b.x1 && b.y0 <= py && py <= b.y1) return {b.what, b.row};
    return {Target::Outside, -1};
}

void begin_targets()
{
    g_targets.mode = g_mode;
    g_targets.boxes.clear();
}

void add_target(float x0, float y0, float x1, float y1, Target what, int32_t row)
{
    g_targets.boxes.push_back({x0, y0, x1, y1, what, row});
}

void forget_targets() { g_targets.boxes.clear(); }

// The row under the mouse becomes the highlighted one; false when the list has no such row.
static bool highlight_row(int32_t row)
{
    switch (g_mode) {
    case Mode::Choice:
        if (!choice_setting() || row < 0 || row >= (int32_t)choice_setting()->choices.size()) return false;
        g_choice_sel = row;
        return true;
    case Mode::Browse:
        return highlight_browser_row(row);
    case Mode::Backups:
        return highlight_backup_row(row);
    case Mode::Menu:
    case Mode::Installing:
    case Mode::Message:
    case Mode::Confirm:
    case Mode::Updating:
        return false;
    }
    return false;
}

// The boxes are those of the frame the player saw: a panel opened since is not drawn yet.
static bool panel_drawn() { return g_targets.mode == g_mode && !g_targets.boxes.empty(); }

void mouse_click(float px, float py)
{
    if (g_mode == Mode::Menu) {
        // tabs and rows are not drawn in the letterbox bands: a click there is beside the menu
        if (px < 0 || px > 1280 || py < 0 || py > 720) return;
        click_menu(px, py);
        return;
    }
    if (!panel_drawn()) return;
    if (g_mode == Mode::Message) {
        on_key(Key::Select);  // a message closes on a click anywhere
        return;
    }
    Aim aim = aim_at(g_targets.boxes, px, py);
    switch (aim.what) {
    case Target::Outside:
        on_key(Key::Back);
        break;
    case Target::Panel:
        break;
    case Target::Row:
        if (highlight_row(aim.row)) on_key(Key::Select);
        break;
    case Target::Yes:
    case Target::Ok:
        on_key(Key::Select);
        break;
    case Target::No:
    case Target::Stop:
        on_key(Key::Back);
        break;
    }
}

void mouse_move(float px, float py)
{
    g_pointer = {px, py, true};
    if (!panel_drawn()) return;
    Aim aim = aim_at(g_targets.boxes, px, py);
    if (aim.what == Target::Row) highlight_row(aim.row);
}

void mouse_left_window() { g_pointer.in = false; }
