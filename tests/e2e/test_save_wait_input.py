"""A save that waits for another process's save into the same folder: clicks
made during the wait, on New Planet… and on the greyed Delete with a row
selected, are dropped, not carried out once the save is over. Whether held
back input comes out after a wait depends on timing, so the save is made
several times."""
import os
import subprocess
import sys

import harness
from packages import unarchive

ROUNDS = 8
# How long the other save goes on after the test's clicks, for the program to
# take them from the X server inside its wait.
AFTER_CLICKS_SECONDS = 1.5
# The longest the other save waits for the clicks.
HOLD_LIMIT_SECONDS = 30

# Holds the folder's lock the way another instance's save does, notes that
# it has it, and ends a while after it is told that the clicks were made
# (its input closes).
HOLDER = """
import fcntl, os, select, sys, time
fd = os.open(sys.argv[1], os.O_RDONLY | os.O_DIRECTORY)
fcntl.flock(fd, fcntl.LOCK_EX)
open(sys.argv[2], "w").close()
if select.select([sys.stdin], [], [], float(sys.argv[3]))[0]:
    time.sleep(float(sys.argv[4]))
"""


def holds_folder(pid, folder):
    """Whether the process has `folder` open: a save waiting for its lock."""
    fds = "/proc/%d/fd" % pid
    for fd in os.listdir(fds):
        try:
            if os.readlink(os.path.join(fds, fd)) == folder:
                return True
        except OSError:
            pass
    return False


def main():
    args = harness.parse_args()
    with harness.Session(args.orrery) as s:
        wid, (x, y, w, h) = s.start_without_tour()
        documents = os.path.join(s.home, "Documents")
        # The centre of the scene, the planet row and the buttons under the table.
        cx, cy = x + w // 2, y + 53 + (h - 262 + 2) // 2
        row = (x + 21 + 85, y + 53 + h - 262 + 2 + 41)
        new_planet = (x + 70, y + h - 29)
        delete = (x + 155, y + h - 29)

        def progress_sheets():
            return [v for v in s.windows() if (s.geometry_or_none(v) or (0, 0, 0, 0))[2:] == (400, 114)]

        def disc_shows(shot):
            return min(s.rgb(shot, cx, cy)) > 240

        alone = len(s.windows())
        s.create_planet(wid, "Mars")
        s.wait_picture("created.png", disc_shows, what="the planet's disc")
        data1 = os.path.join(s.save_as(wid, "orbit"), "data1.xml")
        # A row selected: Delete would delete it once enabled.
        s.click(*row)

        for round_ in range(ROUNDS):
            mark = os.path.join(s.home, "held-%d" % round_)
            holder = subprocess.Popen([sys.executable, "-c", HOLDER, documents, mark, str(HOLD_LIMIT_SECONDS),
                                       str(AFTER_CLICKS_SECONDS)], stdin=subprocess.PIPE)
            try:
                s.wait_until(lambda: os.path.exists(mark), what="the other process to take the folder's lock")
                before = os.stat(data1).st_ino
                s.key(wid, "ctrl+s")
                s.wait_until(progress_sheets, what="the progress sheet")
                s.wait_until(lambda: holds_folder(s.proc.pid, documents), what="the save to wait for the lock")
                s.click(*new_planet)
                s.click(*delete)
                harness.check(holder.poll() is None, "round %d: the clicks came after the other save" % round_)
                holder.stdin.close()
                s.wait_until(lambda: os.stat(data1).st_ino != before, timeout=20,
                             what="round %d: the save once the lock is free" % round_)
            finally:
                if holder.stdin and not holder.stdin.closed:
                    holder.stdin.close()
                holder.wait()
            s.wait_until(lambda: not progress_sheets(), what="round %d: the save's sheet to close" % round_)
            # Input held back would come out with the next that arrives. The
            # pointer ends away from the buttons: a move to where it already
            # is never ends.
            for point in (new_planet, delete, new_planet, (cx, cy)):
                s.xdotool("mousemove", "--sync", *point)
            shot = s.settle("round-%d" % round_)
            harness.check(len(s.windows()) == alone,
                          "round %d: a click made during the wait opened a window afterwards" % round_)
            harness.check(disc_shows(shot), "round %d: the planet is gone after the save" % round_)
            planets = unarchive(data1)
            harness.check([p["name"] for p in planets] == ["Mars"], "round %d: saved %r" % (round_, planets))

        s.key(wid, "ctrl+q")
        harness.check(s.wait_exit() == 0, "exit status:\n" + s.output())
    print("passed")


if __name__ == "__main__":
    main()
