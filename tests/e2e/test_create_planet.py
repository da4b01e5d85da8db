"""Creating a planet with the keyboard in the real program: the Planet menu's
key opens the creation sheet, a blank name cannot be created, a typed name
and Return create the planet, and its sphere shows as a white disc at the
centre of the scene."""
import os

import harness


def is_white(rgb):
    return all(v > 240 for v in rgb)


def all_white(s, shot, cx, cy, reach=14, step=7):
    """Whether a small square around (cx, cy) is white all over. The
    checkerboard's 20-point squares leave grey in any square this big; the
    lit sphere is white near its centre (reach 6)."""
    return all(is_white(s.rgb(shot, cx + dx, cy + dy))
               for dx in range(-reach, reach + 1, step) for dy in range(-reach, reach + 1, step))


# Rows above the document area: the title band, the menu bar and a margin;
# rows below it: table, panel and margins (262 in all with the rows above).
ABOVE_DOCUMENT = 28 + 22 + 4
EXTRA_HEIGHT = 262


def main():
    args = harness.parse_args()
    with harness.Session(args.orrery) as s:
        wid, (x, y, w, h) = s.start_without_tour()
        # The centre of the document area, where the scene shows the origin.
        cx, cy = x + w // 2, y + ABOVE_DOCUMENT + (h - EXTRA_HEIGHT) // 2
        before = s.settle("before")
        harness.check(not all_white(s, before, cx, cy), "the scene is white before any planet")

        alone = len(s.windows())
        s.key(wid, "ctrl+shift+n")
        s.wait_until(lambda: len(s.windows()) > alone, what="the creation sheet")
        s.wait_keyboard_away(wid, "the creation sheet")
        # Blanks only: Return must not create anything.
        s.xdotool("type", "--delay", "30", "  ")
        s.xdotool("key", "Return")
        blank = s.settle("blank")
        harness.check(not all_white(s, blank, cx, cy), "a blank name created a planet")

        harness.check(len(s.windows()) > alone, "a blank name closed the sheet")
        s.xdotool("type", "--delay", "30", "Mars")
        s.xdotool("key", "Return")
        after = s.wait_picture("after.png", lambda shot: all_white(s, shot, cx, cy, reach=6, step=3),
                               what="a white disc at the scene's centre after Create")
        # A disc, not a white scene: away from the centre the backdrop shows.
        harness.check(not all_white(s, after, x + 60, y + ABOVE_DOCUMENT + 40), "the whole scene turned white")

        s.key(wid, "ctrl+q")
        harness.check(s.wait_exit() == 0, "exit status after creating a planet:\n" + s.output())
    print("passed")


if __name__ == "__main__":
    main()
