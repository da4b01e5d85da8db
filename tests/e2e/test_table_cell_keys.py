"""Leaving a text cell of the planet table with Tab in the real program: the
cell shows the planet's value again (the typed text is dropped, nothing is
sent), and the keys typed next reach the control that Tab moved to: letters
are lost on the check box or the colour well without pulling the focus back
into the text cell, and Space then works that control (the colour dialog
opens, the planet hides)."""
import harness
from test_create_planet import all_white
from test_table_edit_and_drag import differing_pixels


def main():
    args = harness.parse_args()
    with harness.Session(args.orrery) as s:
        wid, (x, y, w, h) = s.start_without_tour()
        # The window is the document area plus (40, 262); the area starts
        # under the title band and the menu bar, the table under the area.
        doc_h = h - 262
        cx, cy = x + w // 2, y + 53 + (doc_h + 2) // 2
        row_y = y + 53 + doc_h + 2 + 41
        left = x + 21
        alone = len(s.windows())
        s.create_planet(wid, "Mars")
        s.wait_picture("created.png", lambda shot: all_white(s, shot, cx, cy, reach=6, step=3),
                       what="a white planet at the centre")

        # The row selected, its cells show the planet's name and radius (24);
        # Tab takes the caret out of the name cell for the picture.
        s.click(left + 85, row_y)
        s.xdotool("key", "Tab")
        shown = s.settle("selected")

        def dialog_opened(shot):
            return len(s.windows()) > alone

        def planet_hidden(shot):
            return not all_white(s, shot, cx, cy)

        cases = [
            # cell, where to click it, the rectangle its text shows in, what
            # to type, what Space does on the control after it
            ("radius", left + 833, (left + 794, row_y - 9, 78, 18), "5",
             "to open the colour dialog", dialog_opened),
            ("name", left + 85, (left + 6, row_y - 9, 150, 18), "Venus",
             "to hide the planet", planet_hidden),
        ]
        for cell, at, text_rect, typed, what, space_done in cases:
            def shows_the_planet(shot):
                return differing_pixels(shown, shot, *text_rect) == 0

            s.click(at, row_y)
            s.xdotool("key", "ctrl+a")
            s.xdotool("type", "--delay", "30", typed)
            s.wait_picture("typed-%s.png" % cell, lambda shot: not shows_the_planet(shot),
                           what="the %s cell to show the typed %r" % (cell, typed))
            s.xdotool("key", "Tab")
            s.wait_picture("left-%s.png" % cell, shows_the_planet,
                           what="the %s cell to show the planet's value again once left with Tab" % cell)
            s.xdotool("type", "--delay", "30", "ab")
            s.xdotool("key", "space")
            done = s.wait_picture("space-%s.png" % cell, space_done,
                                  what="Space, after the letters, on the control after the %s cell %s" % (cell, what))
            harness.check(shows_the_planet(done), "the letters reached the %s cell" % cell)
            if len(s.windows()) > alone:
                dialog = s.wait_keyboard_away(wid, "the colour dialog")
                s.xdotool("key", "Escape")
                s.wait_until(lambda: dialog not in s.windows(), what="Escape to close the colour dialog")
                after = s.settle("after-" + cell)
                harness.check(shows_the_planet(after), "the %s cell changed" % cell)
                harness.check(all_white(s, after, cx, cy, reach=6, step=3), "the planet changed")

        s.key(wid, "ctrl+q")
        harness.check(s.wait_exit() == 0, "exit status:\n" + s.output())
    print("passed")


if __name__ == "__main__":
    main()
