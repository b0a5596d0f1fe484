// The launcher's own icon shapes, drawn where the system's icon font cannot draw a code:
// simple lines on a 32 x 32 grid that stands for the glyph's em square, every line stroked at
// one width with round ends and every dot filled (render/icons.cpp reads and draws them).
//
// A path is a list of commands with their numbers, in grid units:
//   M x y                move to (x, y), starting an open figure
//   L x y                line to (x, y)
//   Q cx cy x y          curve to (x, y), pulled towards (cx, cy)
//   A cx cy r from to    arc of the circle at (cx, cy) from angle `from` to `to`, in degrees,
//                        clockwise when to > from (0 points right, 90 down); it carries on
//                        the open figure when that ends where the arc starts, else begins one
//   O cx cy r            a whole circle, a figure of its own (ending where it starts)
//   D cx cy r            a solid dot of radius r, a figure of its own
//   R x0 y0 x1 y1 r      a rectangle with rounded corners of radius r, a figure of its own
//   Z                    closes the open figure back to its start
#include "render/icons.h"

// clang-format off
const IconShape kIconShapes[] = {
    // code     what it shows      path
    {L'\xE713', "settings gear",   "M 13.4 6.1 L 13.8 2.7 L 18.2 2.7 L 18.6 6.1 L 21.1 7.2 L 23.8 5 L 27 8.2 L 24.8 10.9 "
                                   "L 25.9 13.4 L 29.3 13.8 L 29.3 18.2 L 25.9 18.6 L 24.8 21.1 L 27 23.8 L 23.8 27 "
                                   "L 21.1 24.8 L 18.6 25.9 L 18.2 29.3 L 13.8 29.3 L 13.4 25.9 L 10.9 24.8 L 8.2 27 "
                                   "L 5 23.8 L 7.2 21.1 L 6.1 18.6 L 2.7 18.2 L 2.7 13.8 L 6.1 13.4 L 7.2 10.9 L 5 8.2 "
                                   "L 8.2 5 L 10.9 7.2 Z O 16 16 4.5"},
    {L'\xE7FC', "game controller", "M 10 9 L 22 9 Q 27 9 28.3 14.5 L 29.6 21 Q 30.4 25.5 27 25.5 Q 25 25.5 23.2 22.6 "
                                   "L 21.8 20.5 L 10.2 20.5 L 8.8 22.6 Q 7 25.5 5 25.5 Q 1.6 25.5 2.4 21 L 3.7 14.5 "
                                   "Q 5 9 10 9 Z M 7.5 15 L 12.5 15 M 10 12.5 L 10 17.5 D 21.5 13.3 1.4 D 24.6 16.4 1.4"},
    {L'\xE8D7', "puzzle piece",    "M 6 10 L 12.5 10 A 16 10 3.5 180 360 L 26 10 L 26 14.5 A 26 18 3.5 270 450 L 26 26 "
                                   "L 6 26 Z"},
    {L'\xE7B8', "box",             "M 16 4 L 27 9.5 L 27 22.5 L 16 28 L 5 22.5 L 5 9.5 Z M 5 9.5 L 16 15 L 27 9.5 "
                                   "M 16 15 L 16 28"},
    {L'\xE770', "computer",        "R 3 6 21.5 20 2 M 12.25 20 L 12.25 25 M 7.5 25.5 L 17 25.5 R 24.5 6 29 25.5 1.5 "
                                   "D 26.75 10 1.1"},
    {L'\xE768', "play",            "M 10 6.5 L 25 16 L 10 25.5 Z"},
    {L'\xE8B7', "folder",          "M 4 25.5 L 4 7.5 L 12 7.5 L 14.5 10.5 L 28 10.5 L 28 25.5 Z M 4 14.5 L 28 14.5"},
    {L'\xE896', "download",        "M 16 4 L 16 19.5 M 9.5 13 L 16 19.5 L 22.5 13 M 5 21 L 5 27 L 27 27 L 27 21"},
    {L'\xE73E', "check mark",      "M 6 16.5 L 12.5 23 L 26 9.5"},
    {L'\xE838', "open folder",     "M 25 14 L 25 10.5 L 14.5 10.5 L 12 7.5 L 4 7.5 L 4 25.5 L 24.5 25.5 L 29 14 L 8.5 14 "
                                   "L 4 25.5"},
    {L'\xE8A5', "document",        "M 8 4 L 19 4 L 25 10 L 25 28 L 8 28 Z M 19 4 L 19 10 L 25 10 M 12 16 L 21 16 "
                                   "M 12 20 L 21 20 M 12 24 L 17.5 24"},
    {L'\xE895', "two arrows round", "A 16 16 10 190 330 M 25.8 6.7 L 24.7 11 L 20.3 9.8 A 16 16 10 10 150 "
                                   "M 6.2 25.3 L 7.3 21 L 11.7 22.2"},
    {L'\xEB51', "heart",           "M 16 26.5 L 6.83 16.23 A 11 12.5 5.6 138.2 333.2 A 21 12.5 5.6 206.8 401.8 Z"},
    {L'\xE946', "information",     "O 16 16 12.5 M 16 14.5 L 16 22.5 D 16 10 1.6"},
    {L'\xE774', "globe",           "O 16 16 12.5 M 3.5 16 L 28.5 16 M 16 3.5 Q 8.5 16 16 28.5 M 16 3.5 Q 23.5 16 16 28.5"},
    {L'\xE7E8', "power",           "A 16 17 11 300 600 M 16 3.5 L 16 15"},
    {L'\xE765', "keyboard",        "R 3 8.5 29 24.5 2.5 D 8 13 1.1 D 12 13 1.1 D 16 13 1.1 D 20 13 1.1 D 24 13 1.1 "
                                   "D 8 16.5 1.1 D 12 16.5 1.1 D 16 16.5 1.1 D 20 16.5 1.1 D 24 16.5 1.1 "
                                   "M 10.5 20.5 L 21.5 20.5"},
    {L'\xE7F4', "screen",          "R 3 5.5 29 22.5 2 M 16 22.5 L 16 26.5 M 10.5 26.5 L 21.5 26.5"},
    {L'\xE740', "four corners",    "M 4 11 L 4 4 L 11 4 M 21 4 L 28 4 L 28 11 M 28 21 L 28 28 L 21 28 M 11 28 L 4 28 "
                                   "L 4 21"},
    {L'\xE7C4', "window",          "R 4 6 28 26 2 M 4 11.5 L 28 11.5 M 12 21.5 L 20 15.5 M 15.5 15.5 L 20 15.5 L 20 19.5"},
    {L'\xE767', "speaker",         "M 4 12.5 L 9 12.5 L 15.5 6.5 L 15.5 25.5 L 9 19.5 L 4 19.5 Z A 15.5 16 5.5 -45 45 "
                                   "A 15.5 16 10 -48 48"},
    {L'\xE9F5', "clock pulses",    "M 3 21 L 8 21 L 8 11 L 14 11 L 14 21 L 18 21 L 18 11 L 24 11 L 24 21 L 29 21"},
    {L'\xEC4A', "gauge",           "A 16 22 12 180 360 M 16 22 L 22.5 14.5 D 16 22 2.2"},
    {L'\xE711', "cross",           "M 7 7 L 25 25 M 25 7 L 7 25"},
    {L'\xF012', "zipped folder",   "M 4 25.5 L 4 7.5 L 12 7.5 L 14.5 10.5 L 28 10.5 L 28 25.5 Z M 17 10.5 L 19 10.5 "
                                   "M 19 13.5 L 21 13.5 M 17 16.5 L 19 16.5 R 16.5 19.5 21.5 24 1"},
    {L'\xE7A7', "arrow turning back", "M 8 11 L 21 11 A 21 18 7 270 450 L 11 25 M 13 6 L 8 11 L 13 16"},
    {L'\xE74E', "floppy disk",     "M 5 5 L 23 5 L 27 9 L 27 27 L 5 27 Z M 10.5 5 L 10.5 11.5 L 21 11.5 L 21 5 "
                                    "M 10 27 L 10 18.5 L 22 18.5 L 22 27"},
};
// clang-format on

const size_t kIconShapeCount = sizeof kIconShapes / sizeof kIconShapes[0];

const IconShape* icon_shape(wchar_t code)
{
    for (const IconShape& s : kIconShapes)
        if (s.code == code) return &s;
    return nullptr;
}
