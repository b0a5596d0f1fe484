#!/usr/bin/env python3
"""Draws the launcher's icon (launcher/res/launcher.ico): a pale crescent over a dusk
gradient on a rounded square, at the sizes Windows asks for. Run it again after a change."""
import math, struct, sys, pathlib

def pixel(x, y, n):
    # coordinates in 0..1, centre of the pixel
    u, v = (x + 0.5) / n, (y + 0.5) / n
    r = 0.18  # corner radius of the square
    dx = max(r - u, 0, u - (1 - r)); dy = max(r - v, 0, v - (1 - r))
    inside = math.hypot(dx, dy) <= r
    if not inside:
        return (0, 0, 0, 0)
    # background: the launcher's dusk gradient, top to bottom
    top, mid, end = (0.22, 0.05, 0.10), (0.10, 0.03, 0.07), (0.03, 0.015, 0.03)
    a, b, t = (top, mid, v / 0.55) if v < 0.55 else (mid, end, (v - 0.55) / 0.45)
    col = [a[i] + (b[i] - a[i]) * t for i in range(3)]
    # the ribbon across the lower part
    ribbon = 0.66 + 0.05 * math.sin(u * 6.0)
    if ribbon < v < ribbon + 0.06:
        col = [c * 0.6 + w * 0.4 for c, w in zip(col, (1.0, 0.72, 0.80))]
    # the crescent: a disc minus a shifted disc
    cx, cy, rad = 0.5, 0.42, 0.26
    if math.hypot(u - cx, v - cy) < rad and math.hypot(u - cx - 0.11, v - cy + 0.07) >= rad * 0.92:
        col = [1.0, 0.86, 0.90]
    return tuple(int(max(0, min(1, c)) * 255 + 0.5) for c in col) + (255,)

def image(n):
    rows = []
    for y in reversed(range(n)):  # bottom-up rows
        row = bytearray()
        for x in range(n):
            r, g, b, a = pixel(x, y, n)
            row += bytes((b, g, r, a))
        rows.append(bytes(row))
    xor = b"".join(rows)
    and_row = ((n + 31) // 32) * 4
    header = struct.pack("<IiiHHIIiiII", 40, n, n * 2, 1, 32, 0, len(xor) + and_row * n, 0, 0, 0, 0)
    return header + xor + bytes(and_row * n)

def main(out):
    sizes = [16, 24, 32, 48, 64, 128]
    blobs = [image(n) for n in sizes]
    data = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for n, blob in zip(sizes, blobs):
        data += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    pathlib.Path(out).write_bytes(data + b"".join(blobs))

if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else str(pathlib.Path(__file__).parent.parent / "launcher/res/launcher.ico"))
