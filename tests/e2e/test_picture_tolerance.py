"""The comparison of rendered pictures with their references takes the
rounding of a software renderer on another processor, yet fails on a planet
moved by a few pixels and on a picture brighter or tinted by a few percent,
and says by how much a picture is off."""
import os
import subprocess
import tempfile

import harness

HERE = os.path.dirname(os.path.abspath(__file__))
BACKDROP = os.path.join(HERE, "..", "..", "tools", "tour", "images", "03_3axes.png")


def magick(*args):
    subprocess.run(["convert"] + [str(a) for a in args], check=True, timeout=harness.TOOL_TIMEOUT)


def with_planet(out, x, y, r=14):
    """The backdrop with a shaded planet centred at x, y."""
    size = "%dx%d" % (2 * r, 2 * r)
    magick(BACKDROP, "(", "-size", size, "radial-gradient:#d8c8f8-#6040a0",
           "(", "-size", size, "xc:black", "-fill", "white", "-draw", "circle %d,%d %d,0" % (r, r, r), ")",
           "-alpha", "off", "-compose", "CopyOpacity", "-composite", ")",
           "-geometry", "+%d+%d" % (x - r, y - r), "-compose", "Over", "-composite", out)


def main():
    harness.parse_args()
    with tempfile.TemporaryDirectory() as d:
        ref = os.path.join(d, "ref.png")
        with_planet(ref, 200, 120)
        alike, measured = harness.picture_difference(ref, ref)
        harness.check(alike and measured.startswith("0 of "), "a picture against itself: " + measured)

        # Rounding: every channel a level or two off, and a few edge pixels more.
        rounded = os.path.join(d, "rounded.png")
        magick(ref, "-channel", "RGB", "-evaluate", "add", "0.8%", "+channel",
               "-fill", "#808080", "-draw", " ".join("point %d,%d" % (186 + 3 * i, 120) for i in range(8)), rounded)
        alike, measured = harness.picture_difference(rounded, ref)
        harness.check(alike, "rounding differences must pass, yet: " + measured)

        # Edge rounding: the planet's rim, some 80 pixels, 5 % of the range lighter.
        rim = os.path.join(d, "rim.png")
        magick(ref, "(", "+clone", "-channel", "RGB", "-evaluate", "add", "5%", "+channel", ")",
               "(", "+clone", "-fill", "black", "-colorize", "100", "-fill", "none", "-stroke", "white",
               "-draw", "circle 200,120 214,120", ")", "-composite", rim)
        alike, measured = harness.picture_difference(rim, ref)
        harness.check(alike, "a rim off by 12 levels must pass, yet: " + measured)

        # A picture brighter or tinted all over stays within the 40 levels at
        # every pixel: what catches it is how many pixels are off at all.
        for what, change in (
                ("5 % brighter", ["-channel", "RGB", "-evaluate", "multiply", "1.05", "+channel"]),
                ("10 % brighter", ["-channel", "RGB", "-evaluate", "multiply", "1.10", "+channel"]),
                ("15 % brighter", ["-channel", "RGB", "-evaluate", "multiply", "1.15", "+channel"]),
                ("5 % of the range lighter", ["-channel", "RGB", "-evaluate", "add", "5%", "+channel"]),
                ("blue cut by 15 %", ["-channel", "B", "-evaluate", "multiply", "0.85", "+channel"]),
                ("red raised by 5 % of the range", ["-channel", "R", "-evaluate", "add", "5%", "+channel"])):
            changed = os.path.join(d, "changed.png")
            magick(ref, *change, changed)
            alike, measured = harness.picture_difference(changed, ref)
            harness.check(not alike and measured.startswith("0 of "),
                          "a picture %s must fail on its small differences alone: %s" % (what, measured))
            print("%s: %s" % (what, measured))

        for dx, dy in ((3, 0), (0, 3), (2, 2)):
            moved = os.path.join(d, "moved.png")
            with_planet(moved, 200 + dx, 120 + dy)
            alike, measured = harness.picture_difference(moved, ref)
            harness.check(not alike, "a planet moved by %d, %d pixels passed: %s" % (dx, dy, measured))
            print("moved by %d, %d: %s" % (dx, dy, measured))

        other = os.path.join(d, "other.png")
        magick(ref, "-crop", "500x315+0+0", "+repage", other)
        alike, measured = harness.picture_difference(other, ref)
        harness.check(not alike and "not 560x315" in measured, "another size: " + measured)
    print("ok")


if __name__ == "__main__":
    main()
