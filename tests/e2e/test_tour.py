"""The tour at a first start shows page 1's picture; eleven clicks on Forward
reach page 12, where Forward no longer moves on. The tour pictures that ship
are the ones the generator paints today, within the renderer's rounding."""
import os
import subprocess
import tempfile

import harness

HERE = os.path.dirname(os.path.abspath(__file__))
PICTURES = os.path.join(HERE, "..", "..", "tools", "tour", "images")
PAGES = ["01_intro", "02_plottingPlanet", "03_3axes", "04_docsize", "05_moveplanet", "06_surface",
         "07_style", "08_camera", "09_sun", "10_export", "11_progress", "12_help"]
W, H = 560, 315


def tour_window(s):
    """The smaller of the two visible windows named after the program."""
    def smaller():
        out = s.xdotool("search", "--onlyvisible", "--name", "Orrery", check=False)
        found = sorted((s.geometry(w)[2] * s.geometry(w)[3], w) for w in out.split())
        return found[0][1] if len(found) >= 2 else None

    return s.wait_until(smaller, timeout=30, what="the tour next to the main window")


def wait_shows(s, wid, page, what):
    """Waits until the picture area shows the page's picture exactly."""
    x, y, w, _ = s.geometry(wid)
    left, top = x + (w - W) // 2, y + 8 + 20
    want = os.path.join(PICTURES, page + ".png")
    crop = os.path.join(s.home, "crop.png")

    def same(shot):
        subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (W, H, left, top), "+repage", crop], check=True)
        r = subprocess.run(["compare", "-metric", "AE", crop, want, "null:"], capture_output=True, text=True)
        return r.stderr.strip().split(" ")[0] == "0"

    s.wait_picture("tour.png", same, what=what)


def main():
    args = harness.parse_args()
    # The generator paints the committed pictures again (the tour itself must
    # show them exactly, below).
    generator = os.path.join(os.path.dirname(os.path.abspath(args.orrery)), "tools", "tour", "make_tour_pictures")
    with tempfile.TemporaryDirectory() as out:
        with harness.Session(args.orrery) as s:
            s.start_display()
            env = s.env()
            subprocess.run([generator, out], env=env, check=True, timeout=120)
        for page in PAGES:
            alike, measured = harness.picture_difference(os.path.join(out, page + ".png"),
                                                         os.path.join(PICTURES, page + ".png"))
            harness.check(alike, "%s.png differs from the generator's output, %s: run the tour_pictures target"
                          % (page, measured))

    with harness.Session(args.orrery) as s:
        s.start()
        wid = tour_window(s)
        wait_shows(s, wid, PAGES[0], "page 1's picture")
        x, y, w, h = s.geometry(wid)
        # On Forward, a pixel apart each time: the pointer must move for each click.
        def forward(n):
            return (x + w - 40 - n % 2, y + h - 25)
        for n, page in enumerate(PAGES[1:]):
            s.click(*forward(n))
            wait_shows(s, wid, page, "Forward to bring " + page)
        s.click(*forward(len(PAGES) - 1))
        # Forward on the last page moves nowhere: the picture settles on it.
        s.settle("last")
        wait_shows(s, wid, PAGES[-1], "page 12 to stay after Forward on it")
    print("ok")


if __name__ == "__main__":
    main()
