"""Exporting with the keyboard alone in the real program: with a planet in
the scene, Ctrl+E opens the format sheet, Return goes on to the save panel,
Return saves. The PNG lands in the folder the settings name, at the scene's
pixel size, opaque where the planet is and transparent around it."""
import os
import sqlite3
import struct
import zlib

import harness


def read_png(path):
    """Width, height and RGBA rows of an 8-bit RGBA PNG; None while the file
    is incomplete or not such a PNG."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return None
    if not data.startswith(b"\x89PNG\r\n\x1a\n") or not data.endswith(b"IEND\xaeB`\x82"):
        return None
    pos, idat, width, height = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if zlib.crc32(kind + body) != struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]:
            return None
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if (depth, colour) != (8, 6):
                return None
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, rows


def main():
    args = harness.parse_args()
    with harness.Session(args.orrery) as s:
        wid, _ = s.start_without_tour()
        s.key(wid, "ctrl+q")
        harness.check(s.wait_exit() == 0, "did not quit:\n" + s.output())
        # Export to a folder of our own, as PNG (Preferences: Value02 the
        # export folder, Value03 the format).
        folder = os.path.join(s.home, "Pictures")
        os.makedirs(folder)
        con = sqlite3.connect(os.path.join(s.app_folder(), "Data1.data"))
        con.execute("UPDATE Preferences SET value=? WHERE field='Value02'", (folder,))
        con.execute("UPDATE Preferences SET value='5' WHERE field='Value03'")
        con.commit()
        con.close()

        s.start()
        wid, _ = s.main_window()
        s.wait_until(lambda: len(s.windows()) == 1, what="the main window alone")

        # A planet, through the creation sheet.
        s.key(wid, "ctrl+shift+n")
        s.wait_until(lambda: len(s.windows()) == 2, what="the creation sheet")
        s.wait_keyboard_away(wid, "the creation sheet")
        s.xdotool("type", "--delay", "30", "Mars")
        s.xdotool("key", "Return")
        s.wait_until(lambda: len(s.windows()) == 1, what="the creation sheet to close")

        # Ctrl+E, Return (Next), Return (Save) on the proposed name.
        s.key(wid, "ctrl+e")
        s.wait_until(lambda: len(s.windows()) == 2, what="the format sheet")
        s.wait_keyboard_away(wid, "the format sheet")
        s.xdotool("key", "Return")
        panel = s.wait_window("Export Picture")
        s.xdotool("windowfocus", "--sync", panel, check=False)
        s.xdotool("key", "Return")

        path = os.path.join(folder, "Untitled.png")
        width, height, rows = s.wait_until(lambda: read_png(path), timeout=30, what="a complete PNG at " + path)
        harness.check(width >= 610 and height >= 420, "picture of %d x %d" % (width, height))
        centre = rows[height // 2][width // 2 * 4:width // 2 * 4 + 4]
        harness.check(centre[3] == 255 and max(centre[:3]) > 100, "planet's centre is %r" % (tuple(centre),))
        harness.check(rows[2][3] == 0 and rows[height - 3][(width - 3) * 4 + 3] == 0,
                      "the corners are not transparent")
        harness.check(sorted(os.listdir(folder)) == ["Untitled.png"], "other files: %r" % os.listdir(folder))

        # The menus are back: a second export opens its sheet again.
        s.wait_until(lambda: len(s.windows()) == 1, what="the sheets to close after the export")
        s.key(wid, "ctrl+e")
        s.wait_until(lambda: len(s.windows()) == 2, what="the format sheet a second time")
        s.xdotool("key", "Escape")
        s.wait_until(lambda: len(s.windows()) == 1, what="Escape to close the format sheet")

        s.key(wid, "ctrl+q")
        harness.check(s.wait_exit() == 0, "exit status after exporting:\n" + s.output())
    print("passed")


if __name__ == "__main__":
    main()
