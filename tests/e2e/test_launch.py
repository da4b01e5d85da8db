"""A first start makes the folder and the settings, shows the main window with
its drawn title bar and the tour; Ctrl+W, Ctrl+Q or the title bar's close
button ends the program with status 0 and stores the frame, and a start with
paths handed over runs just as well."""
import os

import harness
from packages import write_package


def windows(s):
    """Visible windows of the program, largest first, as (id, w, h)."""
    out = s.xdotool("search", "--onlyvisible", "--name", "Orrery", check=False)
    found = []
    for wid in out.split():
        _, _, w, h = s.geometry(wid)
        found.append((wid, w, h))
    return sorted(found, key=lambda t: -t[1] * t[2])


def main_and_tour(s):
    shown = windows(s)
    return shown if len(shown) == 2 else None


def red(s, shot, x, y):
    r, g, b = s.rgb(shot, x, y)
    return r > 150 and g < 120 and b < 120


def run_once(s, closing, extra_args=()):
    s.start(extra_args)
    main_id = s.wait_until(lambda: main_and_tour(s), timeout=30, what="the main window and the tour")[0][0]
    shot = os.path.join(s.home, "launch-%s.png" % closing.replace("+", "-").replace(" ", "-"))

    def drawn():
        # A package handed over resizes and moves the window once it is
        # read: look where the window is now, and only once it stays there.
        frame = s.geometry(main_id)
        s.screenshot(shot)
        return frame == s.geometry(main_id) and red(s, shot, frame[0] + 15, frame[1] + 12) and frame

    # The drawn title bar: its red close button 8 points in, 4 down. The
    # first frames may come late on a busy machine.
    x, y, w, h = s.wait_until(drawn, timeout=30, what="the red close button at the window's top left")
    harness.check(w >= 600 and h >= 400, "main window too small: %dx%d" % (w, h))
    if closing == "close button":
        # The tour stands over the middle, not over the title bar.
        s.click(x + 15, y + 12)
    else:
        s.key(main_id, closing)
    code = s.wait_exit()
    harness.check(code == 0, "exit status %s after %s:\n%s" % (code, closing, s.output()))
    return w, h


def main():
    args = harness.parse_args()
    with harness.Session(args.orrery) as s:
        harness.check(not os.path.exists(s.app_folder()), "application folder exists before the first start")
        w, h = run_once(s, "ctrl+w")
        harness.check(os.path.isdir(s.app_folder()), "no application folder after the first start")
        for name, table, rows in (("Data0.data", "Windows", 12), ("Data1.data", "Preferences", 99),
                                  ("Data2.data", "General", 24)):
            count = s.sqlite(name, "SELECT COUNT(*) FROM %s" % table)[0][0]
            harness.check(count == rows, "%s holds %d rows, not %d" % (table, count, rows))
        # Closing saved the main window's frame.
        stored = dict(s.sqlite("Data0.data", "SELECT field, value FROM Windows"))
        harness.check(stored.get("Width0") == str(w) and stored.get("Height0") == str(h),
                      "stored frame %r, window %dx%d" % (stored, w, h))
        # A second start, with two packages handed over: only the first is
        # opened (the reader answers for itself), and the program runs on.
        pkg = os.path.join(s.home, "Documents", "one.qdx")
        write_package(pkg, "800", "500", "0", [])
        run_once(s, "ctrl+q", [pkg, os.path.join(s.home, "Documents", "two.qdx")])
        run_once(s, "close button")
    print("passed")


if __name__ == "__main__":
    main()
