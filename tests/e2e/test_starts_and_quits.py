"""Orrery starts, shows its main window, and exits 0 when it is closed."""
import os

import harness


def main():
    args = harness.parse_args()
    with harness.Session(args.orrery) as s:
        s.start()
        # The tour has the same title: the main window is the larger.
        wid, (x, y, w, h) = s.main_window()
        harness.check(w >= 600 and h >= 400, "window too small: %dx%d" % (w, h))
        shot = s.settle("start")
        harness.check(os.path.getsize(shot) > 0, "empty screenshot")
        s.key(wid, "ctrl+q")
        code = s.wait_exit()
        harness.check(code == 0, "exit status %s:\n%s" % (code, s.output()))
    print("passed")


if __name__ == "__main__":
    main()
