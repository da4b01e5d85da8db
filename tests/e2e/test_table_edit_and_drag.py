"""The planet table in the real program: a new planet gets a style and a
surface through its row's pop-up buttons, is dragged with the mouse in the
scene, and the row's x and y texts then hold the new position (read back
through the clipboard), while the picture shows the textured planet where
it was dropped."""
import ctypes
import ctypes.util
import os
import re
import subprocess

import harness


def read_clipboard(s):
    """The CLIPBOARD selection's text, asked of its owner through Xlib."""
    x = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    vp, ul = ctypes.c_void_p, ctypes.c_ulong
    x.XOpenDisplay.restype, x.XOpenDisplay.argtypes = vp, [ctypes.c_char_p]
    x.XDefaultRootWindow.restype, x.XDefaultRootWindow.argtypes = ul, [vp]
    x.XCreateSimpleWindow.restype = ul
    x.XCreateSimpleWindow.argtypes = [vp, ul, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                      ctypes.c_uint, ul, ul]
    x.XInternAtom.restype, x.XInternAtom.argtypes = ul, [vp, ctypes.c_char_p, ctypes.c_int]
    x.XConvertSelection.argtypes = [vp, ul, ul, ul, ul, ul]
    x.XPending.argtypes, x.XNextEvent.argtypes, x.XFlush.argtypes = [vp], [vp, ctypes.c_void_p], [vp]
    x.XGetWindowProperty.argtypes = [vp, ul, ul, ctypes.c_long, ctypes.c_long, ctypes.c_int, ul,
                                     ctypes.POINTER(ul), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ul),
                                     ctypes.POINTER(ul), ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte))]
    x.XFree.argtypes, x.XDestroyWindow.argtypes, x.XCloseDisplay.argtypes = [vp], [vp, ul], [vp]
    d = x.XOpenDisplay(s.display.encode())
    if not d:
        raise RuntimeError("cannot open display " + s.display)
    try:
        w = x.XCreateSimpleWindow(d, x.XDefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0)
        clip = x.XInternAtom(d, b"CLIPBOARD", 0)
        utf8 = x.XInternAtom(d, b"UTF8_STRING", 0)
        prop = x.XInternAtom(d, b"ORRERY_E2E", 0)
        x.XConvertSelection(d, clip, utf8, prop, w, 0)
        x.XFlush(d)
        event = ctypes.create_string_buffer(256)

        def answered():
            while x.XPending(d):
                x.XNextEvent(d, event)
                if int.from_bytes(event.raw[0:4], "little") == 31:  # SelectionNotify
                    return True
            return False

        s.wait_until(answered, timeout=5, what="the clipboard's owner to answer", interval=0.02)
        kind, fmt, n, after = ul(), ctypes.c_int(), ul(), ul()
        data = ctypes.POINTER(ctypes.c_ubyte)()
        x.XGetWindowProperty(d, w, prop, 0, 65536, 0, 0, ctypes.byref(kind), ctypes.byref(fmt), ctypes.byref(n),
                             ctypes.byref(after), ctypes.byref(data))
        text = ctypes.string_at(data, n.value).decode("utf-8") if data else ""
        if data:
            x.XFree(data)
        x.XDestroyWindow(d, w)
        return text
    finally:
        x.XCloseDisplay(d)


def differing_pixels(a, b, left, top, width, height):
    """How many pixels of a rectangle differ by more than a few levels."""
    crop = "%dx%d+%d+%d" % (width, height, left, top)
    r = subprocess.run(["compare", "-metric", "AE", "-fuzz", "4%", "(", a, "-crop", crop, ")",
                        "(", b, "-crop", crop, ")", "null:"], capture_output=True, text=True)
    return int(float(r.stderr.split()[0]))


def is_backdrop(c):
    # The checkerboard's two greys, 0.99 and 0.75.
    return max(c) - min(c) < 4 and (abs(c[0] - 252) < 4 or abs(c[0] - 191) < 4)


def main():
    args = harness.parse_args()
    with harness.Session(args.orrery) as s:
        wid, (x, y, w, h) = s.start_without_tour()
        s.settle("started")
        # The window is the document area plus (40, 262); the area starts
        # under the title band and the menu bar, the table under the area.
        doc_h = h - 262
        cx, cy = x + w // 2, y + 53 + (doc_h + 2) // 2
        row_y = y + 53 + doc_h + 2 + 41
        left = x + 21
        col = {"name": left + 85, "style": left + 228 + 60, "surface": left + 348 + 70,
               "x": left + 488 + 50, "y": left + 588 + 50, "z": left + 688 + 50}

        s.create_planet(wid, "Mars")
        white = s.wait_picture("created.png", lambda shot: min(s.rgb(shot, cx, cy)) > 240,
                               what="a white planet at the centre")

        # Select the row, then give it style 5 and surface 3 (a cratered moon):
        # Tab goes from the name field through the check box to the style's
        # pop-up button, whose arrow keys choose an item as they move.
        # The program takes its input in order: each key reaches the control
        # that the one before it left focused.
        s.click(col["name"], row_y)
        s.settle("selected")
        s.xdotool("key", "Tab", "Tab")
        for _ in range(5):
            s.xdotool("key", "Down")
        s.xdotool("key", "Tab")
        for _ in range(3):
            s.xdotool("key", "Down")
        # Over the disc the surface's pattern replaces the plain white ball.
        s.wait_picture("textured.png", lambda shot: differing_pixels(white, shot, cx - 18, cy - 18, 36, 36) > 60,
                       what="the planet's surface over the white disc")

        # Drag the planet right and up.
        dx, dy = 160, -90
        s.drag(cx, cy, cx + dx, cy + dy, steps=12)
        moved = s.wait_picture("moved.png", lambda shot: is_backdrop(s.rgb(shot, cx - 12, cy + 12)),
                               what="the planet to leave the centre")
        # (The axes cross at the centre itself: look just beside it.)
        harness.check(is_backdrop(s.rgb(moved, cx - 12, cy + 12)), "the planet did not leave the centre")
        there = s.rgb(moved, cx + dx, cy + dy)
        harness.check(not is_backdrop(there), "the planet is not under the pointer: %r" % (there,))

        # The row's texts, read through the clipboard.
        # (Each field's text differs from the one before: x > 20, y > 10, z 0.)
        number = re.compile(r"^-?[0-9]+(\.[0-9]+)?$")
        texts, last = {}, None
        for name in ("x", "y", "z"):
            s.click(col[name], row_y)
            s.xdotool("key", "ctrl+a")
            s.xdotool("key", "ctrl+c")
            texts[name] = last = s.wait_until(
                lambda: (lambda t: number.match(t) and t != last and t)(read_clipboard(s)),
                what="the %s field's text on the clipboard" % name)
        harness.check(all(number.match(t) for t in texts.values()), "not number texts: %r" % (texts,))
        xv, yv = float(texts["x"]), float(texts["y"])
        harness.check(xv > 20 and yv > 10, "the drag did not reach the row's x and y: %r" % (texts,))
        harness.check(texts["z"] == "0", "the drag changed z: %r" % (texts,))
        # The drag moved the planet further right than up, as the pointer did.
        harness.check(xv > yv, "x and y do not follow the pointer: %r" % (texts,))

        s.key(wid, "ctrl+q")
        harness.check(s.wait_exit() == 0, "exit status:\n" + s.output())
    print("passed")


if __name__ == "__main__":
    main()
