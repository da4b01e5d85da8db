"""The preference sheet with the keyboard only: Ctrl+, opens it, a box and the
export format are changed, Return saves, and the rows reach the settings
files; after a restart the sheet holds them, so saving again keeps them."""

import harness

SHEET = (620, 530)


def sheet_window(s):
    for wid in s.xdotool("search", "--onlyvisible", "--pid", s.proc.pid, check=False).split():
        try:
            if s.geometry(wid)[2:] == SHEET:
                return wid
        except RuntimeError:
            pass
    return None


def sheet_focused(s):
    sheet = sheet_window(s)
    return sheet is not None and s.xdotool("getwindowfocus", check=False) == sheet


def keys(s, *names):
    # One key at a time, each after the sheet holds the keyboard, so that a
    # busy machine loses none of them.
    for name in names:
        s.wait_until(lambda: sheet_focused(s), what="the sheet to hold the keyboard")
        s.xdotool("key", "--clearmodifiers", name)


def rows(s):
    prefs = dict(s.sqlite("Data1.data", "SELECT field, value FROM Preferences WHERE ID <= 4"))
    general = dict(s.sqlite("Data2.data", "SELECT field, value FROM General WHERE ID <= 12"))
    return prefs, general


def open_sheet(s, wid):
    s.key(wid, "ctrl+comma")
    s.wait_until(lambda: sheet_window(s), what="the preference sheet")


def main():
    args = harness.parse_args()
    with harness.Session(args.orrery) as s:
        wid, _ = s.start_without_tour()
        open_sheet(s, wid)
        # Third box on (delete without asking), then the Exporting tab, whose
        # first control is the format popup: one step down is BMP. Return
        # presses the default button, Save.
        keys(s, "Tab", "Tab", "Tab", "space", "ctrl+Tab", "ctrl+Tab", "Down", "Return")
        s.wait_until(lambda: not sheet_window(s), timeout=30, what="the sheet to close")
        prefs, general = s.wait_until(lambda: (lambda r: r if r[0]["Value03"] == "1" else None)(rows(s)), what="the saved rows")
        harness.check(prefs["Value04"] == "85", "quality row: %r" % prefs)
        harness.check(general["Value03"] == "1" and general["Value02"] == "1", "option rows: %r" % general)
        harness.check(all(general["Value%02d" % n] == "0" for n in (1, 4, 5, 6, 12)), "other boxes: %r" % general)
        s.key(wid, "ctrl+q")
        harness.check(s.wait_exit() == 0, "exit after saving:\n" + s.output())

        # A new start: the sheet is filled from the store, so Save writes the
        # same rows again.
        saved = rows(s)
        s.start()
        wid, _ = s.main_window()
        open_sheet(s, wid)
        keys(s, "Return")
        s.wait_until(lambda: not sheet_window(s), timeout=30, what="the sheet to close")
        harness.check(rows(s) == saved, "rows after a second Save: %r, before %r" % (rows(s), saved))
        s.key(wid, "ctrl+q")
        harness.check(s.wait_exit() == 0, "exit after the second start:\n" + s.output())
    print("passed")


if __name__ == "__main__":
    main()
