"""Save As through the real panel, then Save, then packages opened from the
command line: the files are read back with plistlib to their exact
structure; a package written here in the public layout opens with its
values; a damaged one shows an alert and changes nothing."""
import os
import plistlib

import harness
from packages import planet, unarchive, write_package

SAVE_TITLE = "Save Orrery Project"


def press(s, wid, key, cond, what, ends=False):
    """Presses a key on the main window and waits until `cond` holds."""
    s.key(wid, key)
    return s.wait_until(cond, what=what, ends=ends)


def saved_again(path, before):
    return lambda: os.path.exists(path) and os.stat(path).st_ino != before


def check_package_structure(package):
    harness.check(sorted(os.listdir(package)) == ["data1.xml", "data2.xml", "data3.xml"],
                  "package holds %s" % os.listdir(package))
    with open(os.path.join(package, "data2.xml"), "rb") as f:
        raw = f.read()
    harness.check(raw.startswith(b"<?xml"), "data2.xml is not an XML property list")
    settings = plistlib.loads(raw)
    harness.check(isinstance(settings, list) and len(settings) == 31 and all(isinstance(e, str) for e in settings),
                  "data2.xml is not 31 texts: %r" % settings)
    harness.check(settings[2:13] == ["0", "45.0", "45.0", "0.000000", "0.000000", "500.000000", "1", "1",
                                     "0.000000", "0.000000", "100.000000"], "scene settings %r" % settings)
    harness.check(settings[13:] == ["0"] * 18, "reserved entries %r" % settings[13:])
    for name in ("data1.xml", "data3.xml"):
        with open(os.path.join(package, name), "rb") as f:
            harness.check(f.read(8) == b"bplist00", name + " is not a binary list")
    colors = unarchive(os.path.join(package, "data3.xml"))
    harness.check(len(colors) == 5 and all(c[0] == "color" and c[1] == 1 for c in colors), "colours %r" % colors)
    harness.check([float(v) for v in colors[0][2].split()][:3] == [1.0, 1.0, 1.0], "light not white: %r" % colors)
    return settings, unarchive(os.path.join(package, "data1.xml"))


def main():
    args = harness.parse_args()
    with harness.Session(args.orrery) as s:
        wid, _ = s.start_without_tour()
        documents = os.path.join(s.home, "Documents")
        package = os.path.join(documents, "orbit.qdx")

        # Save As through the real panel: a name and Return.
        panel = press(s, wid, "ctrl+shift+s", lambda: s.xdotool(
            "search", "--onlyvisible", "--name", SAVE_TITLE, check=False).split()[:1], "the panel")[0]
        s.key(panel, "ctrl+a")
        s.type(panel, "orbit")
        s.key(panel, "Return")
        s.wait_until(lambda: os.path.exists(os.path.join(package, "data3.xml")), what="the package")
        s.wait_until(lambda: len(s.windows()) == 1, what="the sheet to close")
        settings, planets = check_package_structure(package)
        harness.check(planets == [], "planets %r" % planets)

        # Save writes there again with no panel.
        data2 = os.path.join(package, "data2.xml")
        press(s, wid, "ctrl+s", saved_again(data2, os.stat(data2).st_ino), "the second save")
        harness.check(not s.xdotool("search", "--onlyvisible", "--name", SAVE_TITLE, check=False),
                      "Save showed a panel")
        s.wait_until(lambda: len(s.windows()) == 1, what="the save's sheet to close")
        press(s, wid, "ctrl+q", lambda: s.proc.poll() is not None, "the program to quit", ends=True)
        harness.check(s.wait_exit() == 0, "exit after saving:\n" + s.output())

        # A package written here opens from the command line; the second is ignored.
        mars = os.path.join(s.home, "mars.qdx")
        write_package(mars, "700", "450", "2", [planet("1001", "Mars"), planet("1002", "Hidden", shown="0", x="250", radius="30")])
        other = os.path.join(s.home, "other.qdx")
        write_package(other, "900", "600", "1", [])
        s.start([mars, other])
        wid, (x, y, w, h) = s.main_window()
        # The document size of the package: the window follows it.
        s.wait_until(lambda: s.geometry(wid)[2:] == (700 + 2 + 40, 450 + 2 + 262), what="the package's size")
        _, (x, y, w, h) = s.main_window()
        cx, cy = x + w // 2, y + 28 + 22 + 4 + (h - 262) // 2

        def centre_is_white():
            shot = s.screenshot(os.path.join(s.home, "opened.png"))
            return all(v > 240 for v in s.rgb(shot, cx, cy)) and all(v < 15 for v in s.rgb(shot, x + 60, cy))
        s.wait_until(centre_is_white, what="Mars white on the black backdrop")
        # The hidden planet stays hidden: black where it would stand. The
        # camera at z 500 with a 45 degree view across the 452-point height
        # shows about 1.09 points per unit at z 0.
        shot = s.screenshot(os.path.join(s.home, "opened.png"))
        hx = cx + int(250 * 226 / (500 * 0.41421356))
        harness.check(all(v < 15 for v in s.rgb(shot, hx, cy)), "the hidden planet shows")

        # Save writes the opened package back: the planets as read.
        s.wait_until(lambda: len(s.windows()) == 1, what="the open's sheet to close")
        data1 = os.path.join(mars, "data1.xml")
        press(s, wid, "ctrl+s", saved_again(data1, os.stat(data1).st_ino), "the save of the opened package")
        s.wait_until(lambda: len(s.windows()) == 1, what="the sheet to close")
        planets = unarchive(os.path.join(mars, "data1.xml"))
        harness.check([p["name"] for p in planets] == ["Mars", "Hidden"], "names %r" % planets)
        harness.check([p["state"] for p in planets] == ["1", "0"], "states %r" % planets)
        harness.check(all(p["value1"] == "0" for p in planets), "reserved values came back")
        keys = ["tsecs", "name", "state", "styleindex", "surfaceindex", "xvalue", "yvalue", "zvalue", "radius",
                "color", "value1", "value2", "value3", "value4", "value5"]
        harness.check(all(sorted(p) == sorted(keys) for p in planets), "record keys %r" % [list(p) for p in planets])
        harness.check(all(p["color"][0] == "color" and p["color"][1] == 1 for p in planets), "planet colours")
        press(s, wid, "ctrl+q", lambda: s.proc.poll() is not None, "the program to quit", ends=True)
        harness.check(s.wait_exit() == 0, "exit after opening:\n" + s.output())

        # A damaged package: an alert, and nothing changes.
        broken = os.path.join(s.home, "broken.qdx")
        write_package(broken, "700", "450", "2", [planet("1", "X")], damaged=True)
        s.start([broken])
        wid, frame = s.main_window()
        # Not the progress sheet (400 x 114), which shows first.
        alert = s.wait_until(lambda: [v for v in s.windows() if v != wid and s.geometry(v)[2:] != (400, 114)],
                           what="the alert")[0]
        s.key(alert, "Return")
        s.wait_until(lambda: len(s.windows()) == 1, what="the alert to close")
        harness.check(s.geometry(wid) == frame, "the damaged package resized the window")
        panel = press(s, wid, "ctrl+shift+s", lambda: s.xdotool(
            "search", "--onlyvisible", "--name", SAVE_TITLE, check=False).split()[:1], "the panel")[0]
        s.key(panel, "ctrl+a")
        s.type(panel, "after")
        s.key(panel, "Return")
        after = os.path.join(documents, "after.qdx")
        s.wait_until(lambda: os.path.exists(os.path.join(after, "data3.xml")), what="the package after the alert")
        s.wait_until(lambda: len(s.windows()) == 1, what="the sheet to close")
        settings, planets = check_package_structure(after)
        harness.check(planets == [], "the damaged package changed the planets: %r" % planets)
        press(s, wid, "ctrl+q", lambda: s.proc.poll() is not None, "the program to quit", ends=True)
        harness.check(s.wait_exit() == 0, "exit after the alert:\n" + s.output())
    print("passed")


if __name__ == "__main__":
    main()
