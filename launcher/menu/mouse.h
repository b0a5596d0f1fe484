// The mouse over the screens: what a click and a move do in each screen mode, and the boxes
// the last drawn panel recorded for them. Points are in the 1280 x 720 layout's units.
#pragma once
#include "shell/shell.h"
#include <cstdint>
#include <vector>

// What a point on a panel over the menu lands on: beside the panel, on the panel but nothing
// on it, one of its rows, or one of its buttons.
enum class Target : int32_t { Outside, Panel, Row, Yes, No, Ok, Stop };
struct TargetBox {
    float x0, y0, x1, y1;  // edges included
    Target what;
    int32_t row;  // for a Row
};
struct Aim {
    Target what;
    int32_t row;
};
// The boxes of the panel the last frame drew, and the screen it drew them for: its rows and
// buttons first, the panel's own box last.
struct Targets {
    Mode mode = Mode::Menu;
    std::vector<TargetBox> boxes;
};
extern Targets g_targets;
// Where the mouse last moved to over the window, for the button under it.
struct Pointer {
    float x = 0, y = 0;
    bool in = false;
};
extern Pointer g_pointer;

// The first box holding the point, or Outside.
Aim aim_at(const std::vector<TargetBox>& boxes, float px, float py);
// A frame begins to record the boxes of what it draws for the current mode.
void begin_targets();
void add_target(float x0, float y0, float x1, float y1, Target what, int32_t row = -1);
// A dialog that opens over another: a click lands on nothing until the new one is drawn.
void forget_targets();

// A left click: on the menu, its tabs and rows (click_menu); on a panel, a row is chosen, a
// button does what its key does, and beside the panel is Back. A message closes on any click.
void mouse_click(float px, float py);
// A move: the row under the mouse is highlighted, as the keys would.
void mouse_move(float px, float py);
void mouse_left_window();
