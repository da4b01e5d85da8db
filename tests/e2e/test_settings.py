"""The settings files: created on a first start with all their rows, the stored
frame places the main window, closing stores its frame, and damaged files
leave Orrery running on its defaults with the files untouched."""
import os
import sqlite3

import harness

SCREEN_W, SCREEN_H = 2560, 1600

TABLES = {
    "Data0.data": ("Windows",
                   "CREATE TABLE Windows (ID INTEGER PRIMARY KEY AUTOINCREMENT, field text, value text)",
                   [f"{n}{w}" for w in range(3) for n in ("Width", "Height", "Left", "Top")]),
    "Data1.data": ("Preferences",
                   "CREATE TABLE Preferences (ID INTEGER PRIMARY KEY AUTOINCREMENT,field text,value text)",
                   ["Value%02d" % k for k in range(1, 100)]),
    "Data2.data": ("General",
                   "CREATE TABLE General (ID INTEGER PRIMARY KEY AUTOINCREMENT,field text,value text)",
                   ["Value%02d" % k for k in range(1, 25)]),
}


def quit_and_wait(s, wid):
    s.key(wid, "ctrl+q")
    code = s.wait_exit()
    harness.check(code == 0, "exit status %s:\n%s" % (code, s.output()))


def frame_rows(s):
    return dict(s.sqlite("Data0.data", "SELECT field, value FROM Windows WHERE field LIKE '%0'"))


def first_start(orrery):
    with harness.Session(orrery) as s:
        s.start()
        wid, (x, y, w, h) = s.main_window()
        folder = s.app_folder()
        for name, (table, create, keys) in TABLES.items():
            path = os.path.join(folder, name)
            harness.check(os.path.isfile(path), "%s not created" % name)
            schema = s.sqlite(name, "SELECT sql FROM sqlite_master WHERE name='%s'" % table)
            harness.check(schema == [(create,)], "%s schema: %r" % (name, schema))
            rows = s.sqlite(name, "SELECT ID, field, value FROM %s ORDER BY ID" % table)
            harness.check([r[:2] for r in rows] == [(i + 1, k) for i, k in enumerate(keys)],
                          "%s keys and IDs: %r" % (name, rows[:5]))
            if table != "Windows":
                harness.check(all(r[2] == "0" for r in rows), "%s values not all 0" % name)

        # Centred on the screen at its own size, and that frame stored; the
        # stored y is the bottom edge counted upward.
        stored = frame_rows(s)
        harness.check(stored["Width0"] == str(w) and stored["Height0"] == str(h),
                      "stored size %r, window %dx%d" % (stored, w, h))
        harness.check((x, y) == ((SCREEN_W - w) // 2, (SCREEN_H - h) // 2), "not centred: %d,%d" % (x, y))
        harness.check(stored["Left0"] == str(x) and stored["Top0"] == str(SCREEN_H - y - h),
                      "stored origin %r for window at %d,%d" % (stored, x, y))
        others = s.sqlite("Data0.data", "SELECT value FROM Windows WHERE ID > 4")
        harness.check(others == [("0",)] * 8, "other windows' rows: %r" % others)
        quit_and_wait(s, wid)


def stored_frame_and_close(orrery):
    with harness.Session(orrery) as s:
        s.start()
        wid, _ = s.main_window()
        quit_and_wait(s, wid)
        con = sqlite3.connect(os.path.join(s.app_folder(), "Data0.data"))
        for field, value in (("Width0", "900"), ("Height0", "700"), ("Left0", "120"), ("Top0", "200")):
            con.execute("UPDATE Windows SET value=? WHERE field=?", (value, field))
        con.commit()
        con.close()

        s.start()
        wid, (x, y, w, h) = s.main_window()
        harness.check((x, y, w, h) == (120, SCREEN_H - 200 - 700, 900, 700),
                      "stored frame not applied: %r" % ((x, y, w, h),))
        harness.check(frame_rows(s)["Left0"] == "120", "placing rewrote the frame")

        # Moved only: the new frame reaches the table when the window closes.
        s.xdotool("windowmove", "--sync", wid, 300, 100)
        s.wait_until(lambda: s.geometry(wid)[:2] == (300, 100), what="the window at its new place")
        harness.check(frame_rows(s)["Left0"] == "120", "a move alone stored the frame")
        quit_and_wait(s, wid)
        stored = frame_rows(s)
        harness.check(stored == {"Width0": "900", "Height0": "700", "Left0": "300",
                                 "Top0": str(SCREEN_H - 100 - 700)}, "frame at close: %r" % stored)


def damaged_files(orrery):
    with harness.Session(orrery) as s:
        folder = s.app_folder()
        os.makedirs(folder)
        contents = {
            "Data0.data": b"\x5a" * 4096,
            "Data1.data": b"SQLite format 3\x00" + b"\x01" * 200,
        }
        for name, data in contents.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        con = sqlite3.connect(os.path.join(folder, "Data2.data"))
        con.execute("CREATE TABLE notes (body text)")
        con.execute("INSERT INTO notes VALUES ('not ours')")
        con.commit()
        con.close()
        before = {}
        for name in TABLES:
            with open(os.path.join(folder, name), "rb") as f:
                before[name] = f.read()

        s.start()
        wid, _ = s.main_window()
        # The user is told once that the settings cannot be saved.
        alert = s.wait_window("Settings cannot be saved")
        # The defaults: the tour shows, since hideIntroductionAtLaunch reads as off.
        s.wait_until(lambda: len(s.windows()) >= 3, what="the tour and the alert next to the main window")
        harness.check(s.proc.poll() is None, "orrery stopped:\n" + s.output())
        s.key(alert, "Return")
        s.wait_until(lambda: alert not in s.windows(), what="the alert to close")
        quit_and_wait(s, wid)
        for name, data in before.items():
            with open(os.path.join(folder, name), "rb") as f:
                harness.check(f.read() == data, "%s was changed" % name)


def main():
    args = harness.parse_args()
    first_start(args.orrery)
    stored_frame_and_close(args.orrery)
    damaged_files(args.orrery)
    print("passed")


if __name__ == "__main__":
    main()
