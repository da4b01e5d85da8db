"""New and Open in the real program, with the keyboard alone. A planet saved
as orbit, then New: the next Save shows the save panel, and orbit still
holds its planet. Opening orbit into the empty composition brings Export
back: Ctrl+E opens the format sheet."""
import os

import harness
from packages import unarchive
from test_create_planet import ABOVE_DOCUMENT, EXTRA_HEIGHT, all_white

SAVE_TITLE = "Save Orrery Project"
OPEN_TITLE = "Open Orrery Project"


def visible(s, title):
    return s.xdotool("search", "--onlyvisible", "--name", title, check=False).split()


def alone(s, what):
    s.wait_until(lambda: len(s.windows()) == 1, what=what)


def open_sheet(s, wid, shortcut, what):
    """Presses a shortcut on the main window and waits until the sheet it
    opens holds the keyboard."""
    s.key(wid, shortcut)
    s.wait_until(lambda: len(s.windows()) == 2, what=what)
    s.wait_keyboard_away(wid, what)


def main():
    args = harness.parse_args()
    with harness.Session(args.orrery) as s:
        wid, _ = s.start_without_tour()
        alone(s, "the main window alone")
        package = os.path.join(s.home, "Documents", "orbit.qdx")
        data1 = os.path.join(package, "data1.xml")

        def names():
            return [p["name"] for p in unarchive(data1)]

        # Mars, saved as orbit.
        s.create_planet(wid, "Mars")
        s.save_as(wid, "orbit")
        harness.check(names() == ["Mars"], "orbit holds %r" % names())
        saved = os.stat(data1)

        # New, confirmed with Return (its first button).
        open_sheet(s, wid, "ctrl+n", "the New alert")
        s.xdotool("key", "Return")
        alone(s, "the New alert to close")

        # Save now asks where; cancelled, it writes nothing.
        s.key(wid, "ctrl+s")
        panel = s.wait_window(SAVE_TITLE, timeout=10)
        s.key(panel, "Escape")
        s.wait_until(lambda: not visible(s, SAVE_TITLE), what="the save panel to close")
        alone(s, "the main window alone after the panel")
        now = os.stat(data1)
        harness.check((now.st_ino, now.st_mtime_ns) == (saved.st_ino, saved.st_mtime_ns) and names() == ["Mars"],
                      "Save after New wrote over orbit: %r" % names())

        # Open orbit: its planet is shown, so Ctrl+E opens the format sheet.
        s.key(wid, "ctrl+o")
        panel = s.wait_window(OPEN_TITLE)
        s.key(panel, "ctrl+a")
        s.type(panel, package)
        s.key(panel, "Return")
        # Mars shows once the package has been read; only then has the
        # open ended and given the menus back.
        x, y, w, h = s.geometry(wid)
        s.wait_picture("opened.png", lambda shot: all_white(s, shot, x + w // 2,
                                                            y + ABOVE_DOCUMENT + (h - EXTRA_HEIGHT) // 2,
                                                            reach=6, step=3),
                       what="Mars at the scene's centre after Open")
        alone(s, "the open's sheet to close")
        open_sheet(s, wid, "ctrl+e", "the format sheet after Open")
        s.xdotool("key", "Escape")
        alone(s, "Escape to close the format sheet")

        s.key(wid, "ctrl+q")
        harness.check(s.wait_exit() == 0, "exit status:\n" + s.output())
    print("passed")


if __name__ == "__main__":
    main()
