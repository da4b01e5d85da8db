#!/usr/bin/env python3
"""Draws the seven images of the drawn title bar into resources/images.

The close, minimise and zoom buttons are 14 x 16 points: a round light
with a thin darker rim; their rollover images add a dark glyph (a cross, a
bar, a plus). The full-screen button is 14 x 14: two small corner arrows.
Pure Python (zlib), supersampled, so that the output is the same on every
machine: run it again and the files do not change.
"""
import math
import os
import struct
import sys
import zlib

SS = 8  # samples per pixel along each axis


def png(path, width, height, pixels):
    raw = b"".join(b"\x00" + bytes(pixels[y * width * 4:(y + 1) * width * 4]) for y in range(height))

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def render(width, height, shade):
    """shade(x, y) -> (r, g, b, a) for a sample point in pixel units."""
    out = []
    for py in range(height):
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    r, g, b, a = shade(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SS * SS
            alpha = acc[3] / n
            if alpha <= 0:
                out += [0, 0, 0, 0]
            else:
                out += [round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(alpha * 255)]
    return out


def over(top, bottom):
    ta = top[3]
    a = ta + bottom[3] * (1 - ta)
    if a <= 0:
        return (0, 0, 0, 0)
    return tuple((top[i] * ta + bottom[i] * bottom[3] * (1 - ta)) / a for i in range(3)) + (a,)


def light(fill, rim, glyph=None):
    cx, cy, radius = 7.0, 8.0, 6.0

    def shade(x, y):
        d = math.hypot(x - cx, y - cy)
        if d > radius:
            return (0, 0, 0, 0)
        colour = rim + (1.0,) if d > radius - 0.9 else fill + (1.0,)
        if glyph and glyph(x - cx, y - cy):
            colour = over((60, 20, 10, 0.85), colour)
        return colour

    return shade


def cross(x, y):
    return abs(x) <= 3.0 and abs(y) <= 3.0 and (abs(x - y) < 0.8 or abs(x + y) < 0.8)


def bar(x, y):
    return abs(x) <= 3.2 and abs(y) < 0.7


def plus(x, y):
    return (abs(x) <= 3.2 and abs(y) < 0.7) or (abs(y) <= 3.2 and abs(x) < 0.7)


def inside_triangle(px, py, a, b, c):
    def side(p1, p2):
        return (px - p2[0]) * (p1[1] - p2[1]) - (p1[0] - p2[0]) * (py - p2[1])
    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))


def near_segment(px, py, a, b, half_width):
    ax, ay = a
    bx, by = b
    t = max(0.0, min(1.0, ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2)))
    return math.hypot(px - (ax + t * (bx - ax)), py - (ay + t * (by - ay))) <= half_width


def full_screen_arrows(x, y):
    # Two arrows from the middle out to opposite corners, light grey.
    grey = (205, 205, 205, 1.0)
    arrows = (
        ((8.2, 5.8), (11.0, 3.0), ((12.5, 1.5), (7.5, 1.5), (12.5, 6.5))),
        ((5.8, 8.2), (3.0, 11.0), ((1.5, 12.5), (6.5, 12.5), (1.5, 7.5))),
    )
    for start, end, head in arrows:
        if near_segment(x, y, start, end, 0.8) or inside_triangle(x, y, *head):
            return grey
    return (0, 0, 0, 0)


LIGHTS = {
    "close": ((255, 95, 87), (224, 68, 62), cross),
    "minimize": ((254, 188, 46), (222, 161, 35), bar),
    "zoom": ((40, 200, 64), (29, 173, 43), plus),
}


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "images")
    os.makedirs(folder, exist_ok=True)
    for name, (fill, rim, glyph) in LIGHTS.items():
        png(os.path.join(folder, f"{name}-active-color.png"), 14, 16, render(14, 16, light(fill, rim)))
        png(os.path.join(folder, f"{name}-rollover-color.png"), 14, 16, render(14, 16, light(fill, rim, glyph)))
    png(os.path.join(folder, "fullImage.png"), 14, 14, render(14, 14, full_screen_arrows))


if __name__ == "__main__":
    main()
