"""Contrast as a player sees it, read from the pixels of a screenshot with the WCAG 2 relative
luminance and contrast ratio.

A text's ratio sets the colour of its glyphs' cores (the brightest pixels of its box, where a
glyph covers the pixel whole) against what lies behind it (the box's median pixel: a line of
text covers far less than half of its box). A mark's ratio (a highlight, a lit button) sets
the median of an area inside it against the median of an area of its panel beside it.
Boxes are in the screenshot's pixels: left, top, right, bottom.
"""
import subprocess


def channel(c):
    """One sRGB channel, 0 to 255, as linear light."""
    c = c / 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def luminance(rgb):
    r, g, b = rgb
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b)


def ratio(a, b):
    """The contrast ratio of two colours, 1 to 21, whichever is the lighter."""
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


class Picture:
    """A screenshot's pixels, read once."""

    def __init__(self, png):
        self.png = png
        size = subprocess.run(["identify", "-format", "%w %h", str(png)], capture_output=True, text=True,
                              check=True).stdout.split()
        self.w, self.h = int(size[0]), int(size[1])
        self.rgb = subprocess.run(["convert", str(png), "-depth", "8", "rgb:-"], capture_output=True,
                                  check=True).stdout

    def pixels(self, box):
        x0, y0, x1, y1 = [int(round(v)) for v in box]
        x0, y0, x1, y1 = max(x0, 0), max(y0, 0), min(x1, self.w), min(y1, self.h)
        found = []
        for y in range(y0, y1):
            row = self.rgb[3 * (y * self.w + x0):3 * (y * self.w + x1)]
            found += [tuple(row[i:i + 3]) for i in range(0, len(row), 3)]
        if not found:
            raise ValueError("the box %s holds no pixel of a %d x %d picture" % (box, self.w, self.h))
        return found


def by_luminance(pixels):
    return sorted(pixels, key=luminance)


def median_colour(pixels):
    ordered = by_luminance(pixels)
    return ordered[len(ordered) // 2]


def text_contrast(picture, box):
    """(ratio, text colour, background colour) of the text in a box. The glyphs' colour is the
    third brightest pixel, or the thousandth part from the top in a large box, so that a stray
    pixel or two of something else cannot stand for the text."""
    ordered = by_luminance(picture.pixels(box))
    text = ordered[-max(3, len(ordered) // 1000)]
    behind = ordered[len(ordered) // 2]
    return ratio(text, behind), text, behind


def mark_contrast(picture, inside, beside):
    """(ratio, mark colour, panel colour) of a mark against its panel."""
    mark, panel = median_colour(picture.pixels(inside)), median_colour(picture.pixels(beside))
    return ratio(mark, panel), mark, panel

