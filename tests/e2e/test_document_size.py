"""A package's document size survives Open and Save through the real
program, larger than the screen too, and the window stands on the screen:
a 3000 x 1400 package opened from the command line and saved again still
says 3000 x 1400; a 2000 x 1100 one opened from the centred start stands
wholly on the 2560 x 1600 screen; the smallest one, 401 x 301, opens at its
own size."""
import os
import plistlib

import harness
from packages import planet, write_package


def sizes(package):
    with open(os.path.join(package, "data2.xml"), "rb") as f:
        return plistlib.load(f)[:2]


def main():
    args = harness.parse_args()
    with harness.Session(args.orrery) as s:
        s.start_without_tour()
        wid, _ = s.main_window()
        s.key(wid, "ctrl+q")
        harness.check(s.wait_exit() == 0, "the first start did not end cleanly:\n" + s.output())
        for width, height, fits in ((3000, 1400, False), (2000, 1100, True), (401, 301, True)):
            package = os.path.join(s.home, "size%dx%d.qdx" % (width, height))
            write_package(package, str(width), str(height), "2", [planet("1001", "Mars")])
            s.start([package])
            wid, _ = s.main_window(min_width=400)
            want = (width + 2 + 40, height + 2 + 262)

            def placed():
                x, y, w, h = s.geometry(wid)
                if (w, h) != want:
                    return False
                if fits:
                    return x >= 0 and y >= 0 and x + w <= 2560 and y + h <= 1600
                return (x, y) == (0, 0)
            s.wait_until(placed, what="the window of a %dx%d document %s" % (
                width, height, "on the screen" if fits else "at the screen's top left corner"))
            s.wait_until(lambda: len(s.windows()) == 1, what="the open's sheet to close")
            if width == 401:
                s.screenshot(os.path.join(s.home, "smallest.png"))
            data2 = os.path.join(package, "data2.xml")
            before = os.stat(data2).st_ino
            s.key(wid, "ctrl+s")
            s.wait_until(lambda: os.path.exists(data2) and os.stat(data2).st_ino != before, what="the save")
            s.wait_until(lambda: len(s.windows()) == 1, what="the save's sheet to close")
            harness.check(sizes(package) == [str(width), str(height)],
                          "a %dx%d package saved back as %r" % (width, height, sizes(package)))
            s.key(wid, "ctrl+q")
            harness.check(s.wait_exit() == 0, "exit after saving:\n" + s.output())
    print("passed")


if __name__ == "__main__":
    main()
