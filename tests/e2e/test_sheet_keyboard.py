"""The creation sheet keeps the keyboard in the real program: clicks on what it
blocks (a title of the main window's menu bar, the scene) make X give the
main window the focus, and the sheet takes it back, so what is typed after
them arrives in its name field, Ctrl+A and Ctrl+C work there, and Escape
cancels the sheet without creating a planet."""
import harness
from test_create_planet import ABOVE_DOCUMENT, EXTRA_HEIGHT, all_white
from test_table_edit_and_drag import read_clipboard

# The middle of the menu bar's first title, under the 28-row title band.
MENU_TITLE = (24, 28 + 11)


def copy_field(s, what):
    """Selects the focused field's text, copies it, puts the cursor at its end
    and returns the text, once the clipboard holds `what`."""
    s.xdotool("key", "ctrl+a")
    s.xdotool("key", "ctrl+c")
    s.xdotool("key", "End")
    return s.wait_until(lambda: read_clipboard(s) == what and what,
                        what="the clipboard to hold %r copied from the sheet's field" % what)


def main():
    args = harness.parse_args()
    with harness.Session(args.orrery) as s:
        wid, (x, y, w, h) = s.start_without_tour()
        cx, cy = x + w // 2, y + ABOVE_DOCUMENT + (h - EXTRA_HEIGHT) // 2
        alone = len(s.windows())
        s.key(wid, "ctrl+shift+n")
        s.wait_until(lambda: len(s.windows()) > alone, what="the creation sheet")
        sheet = s.wait_keyboard_away(wid, "the creation sheet")
        s.xdotool("type", "--delay", "30", "Ma")
        copy_field(s, "Ma")

        s.click(x + MENU_TITLE[0], y + MENU_TITLE[1])
        s.click(cx, cy)
        # The program answers the clipboard after the clicks it was sent
        # before: by then it has handled them and moved X's focus.
        harness.check(read_clipboard(s) == "Ma", "the clipboard changed at the clicks")
        s.wait_until(lambda: s.focused() == sheet, what="the sheet to hold the keyboard again after the clicks")

        s.xdotool("type", "--delay", "30", "rs")
        copy_field(s, "Mars")
        s.xdotool("key", "Escape")
        s.wait_until(lambda: len(s.windows()) == alone, what="Escape to cancel the creation sheet")
        after = s.settle("after")
        harness.check(not all_white(s, after, cx, cy), "Escape created a planet")

        s.key(wid, "ctrl+q")
        harness.check(s.wait_exit() == 0, "exit status after the sheet:\n" + s.output())
    print("passed")


if __name__ == "__main__":
    main()
