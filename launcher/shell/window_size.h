// The window's size as plain arithmetic over pixels: the first window fitted to the work area
// of its monitor, and the least client a drag may leave. No Windows header: the window code
// hands in the DPI, the work area and the frame it measured.
#pragma once

struct PixelSize {
    int w, h;
};
struct PixelBox {
    int left, top, right, bottom;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// The logical sizes, in units of 96 per inch: the window opens at the layout's own size where
// it fits, and a drag stops at three quarters of it.
constexpr PixelSize kFirstClient = {1280, 720};
constexpr PixelSize kLeastClient = {960, 540};

// A logical size at a DPI, in pixels (rounded as MulDiv rounds).
PixelSize at_dpi(PixelSize logical, unsigned dpi);
// The largest size of want's shape, no larger than want, that fits room; at least 1 x 1.
PixelSize fit_shape(PixelSize want, PixelSize room);
// The first window's outer box: a client of kFirstClient at dpi, shrunk to the work area in its
// shape where it does not fit, plus the frame (outer size minus client size), centred in work.
PixelBox first_window_box(unsigned dpi, const PixelBox& work, PixelSize frame);
// The least client a drag may leave: kLeastClient at dpi, less only where the work area is smaller.
PixelSize least_client(unsigned dpi, const PixelBox& work, PixelSize frame);
