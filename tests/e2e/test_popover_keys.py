"""Escape closes the camera and light panels in the real program, also once
the light panel's colour dialog has been used and closed (by Escape or by
OK): the panel holds the keyboard again as soon as the dialog goes."""
import harness


def main():
    args = harness.parse_args()
    with harness.Session(args.orrery) as s:
        wid, (x, y, w, h) = s.start_without_tour()
        s.settle("started")
        alone = s.windows()
        # The Camera and Light buttons, in the row of buttons at the bottom.
        buttons = {"camera": (x + 316, y + h - 29), "light": (x + 380, y + h - 29)}

        def open_panel(name):
            s.click(*buttons[name])
            panel = s.wait_until(lambda: [v for v in s.windows() if v not in alone][:1],
                                 what="the %s panel" % name)[0]
            s.wait_until(lambda: s.focused() == panel, what="the %s panel to hold the keyboard" % name)
            return panel, s.geometry(panel)

        def escape_closes(name):
            s.xdotool("key", "Escape")
            s.wait_until(lambda: s.windows() == alone, what="Escape to close the %s panel" % name)

        # Camera: a field typed into and a box clicked twice, then Escape.
        panel, (px, py, _, _) = open_panel("camera")
        s.click(px + 186, py + 159)  # the Z field
        s.xdotool("key", "End")
        s.xdotool("type", "--delay", "30", "0")
        s.click(px + 41, py + 186)  # the orthographic box, off and on again
        s.click(px + 41, py + 186)
        escape_closes("camera")

        # Light: its colour well opens the colour dialog beside it; the
        # dialog is left with Escape (Cancel), then with Return (OK).
        for closer in ("Escape", "Return"):
            panel, (px, py, pw, ph) = open_panel("light")
            s.click(px + pw - 82, py + ph - 58)  # the colour well, above Default
            dialog = s.wait_until(lambda: [v for v in s.windows() if v not in alone and v != panel][:1],
                                  what="the colour dialog")[0]
            s.wait_until(lambda: s.focused() == dialog, what="the colour dialog to hold the keyboard")
            s.xdotool("key", closer)
            s.wait_until(lambda: dialog not in s.windows(), what="%s to close the colour dialog" % closer)
            harness.check(panel in s.windows(), "closing the colour dialog closed the light panel")
            s.wait_until(lambda: s.focused() == panel,
                         what="the light panel to hold the keyboard after the dialog's %s" % closer)
            escape_closes("light")

        s.key(wid, "ctrl+q")
        harness.check(s.wait_exit() == 0, "exit status:\n" + s.output())
    print("passed")


if __name__ == "__main__":
    main()
