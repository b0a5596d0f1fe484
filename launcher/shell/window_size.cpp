// The first window's size and place and the least size of a drag, over plain numbers.
#include "shell/window_size.h"
#include <algorithm>

PixelSize at_dpi(PixelSize logical, unsigned dpi)
{
    // MulDiv's rounding: half away from zero
    auto scale = [dpi](int v) { return (int)(((long long)v * dpi + 48) / 96); };
    return {scale(logical.w), scale(logical.h)};
}

PixelSize fit_shape(PixelSize want, PixelSize room)
{
    if (want.w <= 0 || want.h <= 0) return {1, 1};
    if (want.w <= room.w && want.h <= room.h) return want;
    // the height that keeps the shape within the room's width, then the width of that height
    long long h = std::min<long long>(room.h, (long long)room.w * want.h / want.w);
    long long w = h * want.w / want.h;
    return {(int)std::max(1ll, w), (int)std::max(1ll, h)};
}

static PixelSize room_for_client(const PixelBox& work, PixelSize frame)
{
    return {work.width() - frame.w, work.height() - frame.h};
}

PixelBox first_window_box(unsigned dpi, const PixelBox& work, PixelSize frame)
{
    PixelSize client = fit_shape(at_dpi(kFirstClient, dpi), room_for_client(work, frame));
    int w = client.w + frame.w, h = client.h + frame.h;
    int left = work.left + (work.width() - w) / 2, top = work.top + (work.height() - h) / 2;
    return {left, top, left + w, top + h};
}

PixelSize least_client(unsigned dpi, const PixelBox& work, PixelSize frame)
{
    return fit_shape(at_dpi(kLeastClient, dpi), room_for_client(work, frame));
}
