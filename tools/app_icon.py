#!/usr/bin/env python3
"""Draws Orrery's application icon: resources/icons/orrery.svg and the
PNG sizes a desktop's icon theme looks up, resources/icons/NxN/orrery.png.

A small orrery on a night-blue tile: a sun with two tilted orbits, a blue
planet on the outer one and a red one on the inner. One list of shapes is
written out as SVG and rasterised here, in pure Python: each pixel takes the
exact coverage of every shape edge from its distance field, so one sample a
pixel antialiases cleanly, and no constant comes from a library function,
so that the output is the same on every machine: run it again and the files
do not change. At small sizes strokes keep at least one pixel, and the
stars and then the inner orbit are left out.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from titlebar_images import png  # noqa: E402

VIEW = 512
SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)

# The orbits' tilt: 20 degrees, written out so that no libm rounding enters.
COS_T, SIN_T = 0.9396926207859084, 0.3420201433256687
CENTRE = (256.0, 262.0)


def hexrgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def on_orbit(rx, ry, c, s):
    """The point of the tilted orbit at the angle whose cosine and sine are c and s."""
    x, y = rx * c, ry * s
    return (CENTRE[0] + x * COS_T - y * SIN_T, CENTRE[1] + x * SIN_T + y * COS_T)


# Shapes, back to front. Paints: ("solid", colour, opacity),
# ("linear", y0, y1, stops) vertical, ("radial", cx, cy, r, stops);
# stops are (offset, "#rrggbb").
TILE = {"kind": "rect", "x": 32, "y": 32, "w": 448, "h": 448, "r": 96,
        "paint": ("linear", 32, 480, ((0.0, "#24386a"), (1.0, "#0a1128")))}
STARS = [{"kind": "circle", "cx": cx, "cy": cy, "r": r, "paint": ("solid", "#eef3ff", 0.85), "min_size": 48}
         for cx, cy, r in ((108, 116, 5), (392, 100, 4), (420, 396, 5), (140, 410, 3.5), (300, 78, 3))]
OUTER = {"kind": "orbit", "rx": 200, "ry": 74, "width": 9, "paint": ("solid", "#9fb6e8", 0.75)}
INNER = {"kind": "orbit", "rx": 128, "ry": 47, "width": 8, "paint": ("solid", "#9fb6e8", 0.75), "min_size": 32}
SUN = {"kind": "circle", "cx": CENTRE[0], "cy": CENTRE[1], "r": 62,
       "paint": ("radial", CENTRE[0] - 14, CENTRE[1] - 16, 84,
                 ((0.0, "#fff6c4"), (0.45, "#ffc93c"), (1.0, "#f0790f")))}
# Planets at 40 and 205 degrees along their orbits (cosine and sine written out).
BLUE_AT = on_orbit(OUTER["rx"], OUTER["ry"], 0.766044443118978, 0.6427876096865394)
RED_AT = on_orbit(INNER["rx"], INNER["ry"], -0.9063077870366499, -0.42261826174069944)


def planet(at, r, light, dark):
    return {"kind": "circle", "cx": at[0], "cy": at[1], "r": r,
            "paint": ("radial", at[0] - 0.35 * r, at[1] - 0.4 * r, 1.45 * r, ((0.0, light), (1.0, dark)))}


SHAPES = [TILE] + STARS + [OUTER, INNER, SUN,
                           planet(BLUE_AT, 34, "#b8e4ff", "#1f5fc4"),
                           planet(RED_AT, 23, "#ffc2a8", "#c23d22")]


# --- SVG ---------------------------------------------------------------------

def num(v):
    text = f"{v:.3f}".rstrip("0").rstrip(".")
    return text if text != "-0" else "0"


def svg_paint(paint, ident, defs):
    kind = paint[0]
    if kind == "solid":
        return f'fill="{paint[1]}"' + ("" if paint[2] == 1 else f' fill-opacity="{num(paint[2])}"')
    stops = "".join(f'<stop offset="{num(o)}" stop-color="{c}"/>' for o, c in paint[-1])
    if kind == "linear":
        defs.append(f'<linearGradient id="{ident}" gradientUnits="userSpaceOnUse" x1="0" y1="{num(paint[1])}" '
                    f'x2="0" y2="{num(paint[2])}">{stops}</linearGradient>')
    else:
        defs.append(f'<radialGradient id="{ident}" gradientUnits="userSpaceOnUse" cx="{num(paint[1])}" '
                    f'cy="{num(paint[2])}" r="{num(paint[3])}">{stops}</radialGradient>')
    return f'fill="url(#{ident})"'


def svg():
    defs, body = [], []
    for i, s in enumerate(SHAPES):
        ident = f"g{i}"
        if s["kind"] == "rect":
            body.append(f'<rect x="{s["x"]}" y="{s["y"]}" width="{s["w"]}" height="{s["h"]}" rx="{s["r"]}" '
                        f'{svg_paint(s["paint"], ident, defs)}/>')
        elif s["kind"] == "circle":
            body.append(f'<circle cx="{num(s["cx"])}" cy="{num(s["cy"])}" r="{num(s["r"])}" '
                        f'{svg_paint(s["paint"], ident, defs)}/>')
        else:
            colour, opacity = s["paint"][1], s["paint"][2]
            body.append(f'<ellipse cx="0" cy="0" rx="{s["rx"]}" ry="{s["ry"]}" fill="none" stroke="{colour}" '
                        f'stroke-opacity="{num(opacity)}" stroke-width="{s["width"]}" '
                        f'transform="translate({num(CENTRE[0])} {num(CENTRE[1])}) rotate(20)"/>')
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             f'<svg xmlns="http://www.w3.org/2000/svg" width="{VIEW}" height="{VIEW}" viewBox="0 0 {VIEW} {VIEW}">',
             "<title>Orrery</title>", "<defs>"] + ["  " + d for d in defs] + ["</defs>"] + body + ["</svg>", ""]
    return "\n".join(lines)


# --- Rasteriser --------------------------------------------------------------

def rect_distance(s, x, y):
    r = s["r"]
    hx, hy = s["w"] / 2 - r, s["h"] / 2 - r
    qx = abs(x - (s["x"] + s["w"] / 2)) - hx
    qy = abs(y - (s["y"] + s["h"] / 2)) - hy
    return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r


def orbit_distance(s, x, y, width):
    # Into the orbit's own frame, then the ellipse's first-order distance.
    dx, dy = x - CENTRE[0], y - CENTRE[1]
    u, v = dx * COS_T + dy * SIN_T, -dx * SIN_T + dy * COS_T
    rx, ry = s["rx"], s["ry"]
    k = math.sqrt((u / rx) ** 2 + (v / ry) ** 2)
    if k == 0:
        return ry
    grad = math.hypot(u / (rx * rx), v / (ry * ry)) / k
    return abs((k - 1) / grad) - width / 2


def gradient_at(stops, t):
    t = min(max(t, 0.0), 1.0)
    for (o0, c0), (o1, c1) in zip(stops, stops[1:]):
        if t <= o1:
            f = 0.0 if o1 == o0 else (t - o0) / (o1 - o0)
            a, b = hexrgb(c0), hexrgb(c1)
            return tuple(a[i] + (b[i] - a[i]) * f for i in range(3))
    return hexrgb(stops[-1][1])


def paint_at(paint, x, y):
    kind = paint[0]
    if kind == "solid":
        return hexrgb(paint[1]), paint[2]
    if kind == "linear":
        return gradient_at(paint[3], (y - paint[1]) / (paint[2] - paint[1])), 1.0
    return gradient_at(paint[4], math.hypot(x - paint[1], y - paint[2]) / paint[3]), 1.0


def render(size):
    unit = VIEW / size  # design units per pixel
    shapes = [s for s in SHAPES if size >= s.get("min_size", 0)]
    out = bytearray()
    for py in range(size):
        y = (py + 0.5) * unit
        for px in range(size):
            x = (px + 0.5) * unit
            r = g = b = a = 0.0  # premultiplied
            for s in shapes:
                if s["kind"] == "rect":
                    d = rect_distance(s, x, y)
                elif s["kind"] == "circle":
                    d = math.hypot(x - s["cx"], y - s["cy"]) - s["r"]
                else:
                    d = orbit_distance(s, x, y, max(s["width"], unit))
                cover = min(max(0.5 - d / unit, 0.0), 1.0)
                if cover <= 0:
                    continue
                colour, opacity = paint_at(s["paint"], x, y)
                sa = cover * opacity
                r = colour[0] * sa + r * (1 - sa)
                g = colour[1] * sa + g * (1 - sa)
                b = colour[2] * sa + b * (1 - sa)
                a = sa + a * (1 - sa)
            if a <= 0:
                out += b"\x00\x00\x00\x00"
            else:
                out += bytes((round(r / a), round(g / a), round(b / a), round(a * 255)))
    return out


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "icons")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "orrery.svg"), "w", encoding="utf-8", newline="\n") as f:
        f.write(svg())
    for size in SIZES:
        sub = os.path.join(folder, f"{size}x{size}")
        os.makedirs(sub, exist_ok=True)
        png(os.path.join(sub, "orrery.png"), size, size, render(size))


if __name__ == "__main__":
    main()
