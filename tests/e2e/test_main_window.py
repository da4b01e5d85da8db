"""The main window from outside: the drawn title bar's hover images, moving
the frameless window by its title, resizing it by an edge (the frame is
stored once the drag ends), F11 in and out of full screen, and the close
button ending the program with the frame stored."""
import os

import harness


def stored_frame(s):
    return dict(s.sqlite("Data0.data", "SELECT field, value FROM Windows"))


def main():
    args = harness.parse_args()
    with harness.Session(args.orrery) as s:
        s.start()
        wid, (x, y, w, h) = s.main_window(min_width=1000)
        harness.check((w, h) == (1042, 864), "a 1000 x 600 document makes a 1042 x 864 window, not %dx%d" % (w, h))

        # The band behind the title is grey, the window below it black, the
        # close light red; over the minimise button all three lights change.
        s.xdotool("mousemove", "--sync", x + w // 2, y + 400)
        # The first picture may take a moment on a busy machine.
        shot = s.wait_picture("title.png", lambda shot: s.rgb(shot, x + w // 2 + 200, y + 18) != (0, 0, 0),
                              timeout=30, what="the title band drawn")
        band = s.rgb(shot, x + w // 2 + 200, y + 18)
        harness.check(30 <= band[0] <= 90 and band[0] == band[2], "title band not grey: %r" % (band,))
        close_before = s.rgb(shot, x + 15, y + 12)
        harness.check(close_before[0] > 200 and close_before[1] < 140, "close light not red: %r" % (close_before,))
        zoom_before = s.rgb(shot, x + 55, y + 12)
        s.xdotool("mousemove", "--sync", x + 35, y + 12)
        shot = s.wait_picture("hover.png", lambda shot: s.rgb(shot, x + 15, y + 12) != close_before,
                              what="the close light to change under the pointer")
        close_hover = s.rgb(shot, x + 15, y + 12)
        zoom_hover = s.rgb(shot, x + 55, y + 12)
        harness.check(close_hover != close_before and zoom_hover != zoom_before,
                      "hovering the minimise button left the lights as they were: %r %r" % (close_hover, zoom_hover))

        # Moving by the title: no window manager helps here.
        frame_at_start = stored_frame(s)
        s.drag(x + w // 2 + 150, y + 14, x + w // 2 + 210, y + 54)
        s.wait_until(lambda: s.geometry(wid)[:2] == (x + 60, y + 40),
                     what="dragging the title to move the window to %r" % ((x + 60, y + 40),))
        x, y = x + 60, y + 40
        harness.check(stored_frame(s) == frame_at_start, "a move alone stored the frame")

        # Resizing by the right edge stores the frame when the drag ends.
        s.drag(x + w - 2, y + h // 2 + 200, x + w + 98, y + h // 2 + 200)
        s.wait_until(lambda: s.geometry(wid)[2] == w + 100, what="the right edge to resize to %d" % (w + 100))
        w += 100
        s.wait_until(lambda: stored_frame(s).get("Width0") == str(w), what="the end of the resize to store width %d" % w)
        harness.check(stored_frame(s).get("Left0") == str(x), "the stored frame has the moved x: %r" % (stored_frame(s),))

        # F11: full screen (the full-screen button hides with the title bar), F11 again: back.
        s.key(wid, "F11")
        s.wait_until(lambda: s.geometry(wid) == (0, 0, 2560, 1600), what="F11 to fill the screen")
        s.key(wid, "F11")
        s.wait_until(lambda: s.geometry(wid) == (x, y, w, h), what="F11 again to bring back %r" % ((x, y, w, h),))

        # The close button ends the program and stores the frame.
        s.click(x + 15, y + 12)
        code = s.wait_exit()
        harness.check(code == 0, "exit status %s:\n%s" % (code, s.output()))
        harness.check(stored_frame(s).get("Width0") == str(w), "closing stored %r" % (stored_frame(s),))
    print("passed")


if __name__ == "__main__":
    main()
