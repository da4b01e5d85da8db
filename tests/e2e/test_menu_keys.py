"""The menu bar's keys in the real program, from a first start with the tour
showing: Ctrl+Shift+N typed in the tour opens the creation sheet, Ctrl+W in
the tour closes the tour alone, and after a cell edit, with the cell's text
field holding the keyboard, Ctrl+E opens the export's format sheet (the
field's own "end of line" binding does not take it)."""
import harness
from test_table_edit_and_drag import read_clipboard


def main():
    args = harness.parse_args()
    with harness.Session(args.orrery) as s:
        s.start()
        wid, (x, y, w, h) = s.main_window()
        s.wait_until(lambda: len(s.windows()) == 2, what="the main window and the tour")
        tour = [t for t in s.windows() if t != wid][0]

        # Ctrl+Shift+N with the tour holding the keyboard.
        s.key(tour, "ctrl+shift+n")
        s.wait_until(lambda: len(s.windows()) == 3, what="the creation sheet over the tour")
        sheet = [t for t in s.windows() if t not in (wid, tour)][0]
        s.xdotool("windowfocus", "--sync", sheet, check=False)
        s.xdotool("type", "--delay", "30", "Mars")
        s.xdotool("key", "Return")
        s.wait_until(lambda: len(s.windows()) == 2, what="the creation sheet to close")

        # Ctrl+W in the tour closes the tour; the program and its planet stay.
        s.key(tour, "ctrl+w")
        s.wait_until(lambda: s.windows() == [wid], what="the tour to close and the main window to stay")

        # Edit the planet's x in its row, Return, then type on in the field.
        # (The table lies under the document area; see the table test.)
        row_y = y + 53 + (h - 262) + 2 + 41
        x_cell = x + 21 + 488 + 50
        s.click(x_cell, row_y)
        s.xdotool("key", "ctrl+a")
        s.xdotool("type", "--delay", "30", "12")
        s.xdotool("key", "Return")
        s.xdotool("type", "--delay", "30", "3")
        # The field holds the keyboard: Ctrl+A and Ctrl+C are its own.
        s.xdotool("key", "ctrl+a")
        s.xdotool("key", "ctrl+c")
        s.wait_until(lambda: read_clipboard(s) == "123", what="the cell's text field to hold the keyboard")

        s.xdotool("key", "ctrl+e")
        s.wait_until(lambda: len(s.windows()) == 2, what="the format sheet after Ctrl+E in the text field")
        s.wait_keyboard_away(wid, "the format sheet")
        s.xdotool("key", "Escape")
        s.wait_until(lambda: s.windows() == [wid], what="Escape to close the format sheet")

        s.key(wid, "ctrl+q")
        harness.check(s.wait_exit() == 0, "exit status:\n" + s.output())
    print("passed")


if __name__ == "__main__":
    main()
