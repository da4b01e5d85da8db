"""Runs the real orrery under a private Xvfb and drives it from outside.

Each Session has its own X display and its own HOME, so tests can run side
by side. xdotool moves the pointer and types; ImageMagick takes screenshots.
Every wait goes through Session.wait_until, which names what it waited for;
a failing test prints what is needed to diagnose it from the log alone: the
program's exit status or signal (with a backtrace when it left a core file),
its windows, its output and the last screenshot, and keeps the HOME.
"""
import argparse
import os
import resource
import select
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time


TOOL_TIMEOUT = 60
SAVE_PANEL_TITLE = "Save Orrery Project"


def parse_args():
    p = argparse.ArgumentParser()
    p.add_argument("--orrery", required=True)
    p.add_argument("--keep", action="store_true", help="keep the temporary HOME")
    return p.parse_args()


class Session:
    def __init__(self, orrery, home=None, screen="2560x1600x24", args=()):
        self.orrery = orrery
        self.own_home = home is None
        self.home = home or tempfile.mkdtemp(prefix="orrery-e2e-")
        self.screen = screen
        self.args = list(args)
        self.xvfb = None
        self.proc = None
        self.display = None
        self.log_path = os.path.join(self.home, "orrery.log")
        self.log = None
        self.starts = 0
        self.last_shot = None
        self.finished = []  # (arguments, exit status) of the runs that ended

    # -- environment -------------------------------------------------------
    def env(self):
        env = dict(os.environ)
        env.update({
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": os.path.join(self.home, "runtime"),
            "DISPLAY": self.display,
            "FONTCONFIG_FILE": fonts_conf(self.orrery),
            "TZ": "UTC",
            "LC_ALL": "C.UTF-8",
        })
        env.pop("QT_QPA_PLATFORM", None)
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def app_folder(self):
        return os.path.join(self.home, ".local/share/Orrery")

    def start_display(self):
        for d in ("runtime", "Documents", ".local/share", ".config", ".cache"):
            os.makedirs(os.path.join(self.home, d), exist_ok=True)
        os.chmod(os.path.join(self.home, "runtime"), 0o700)
        r, w = os.pipe()
        xvfb_log = os.path.join(self.home, "xvfb.log")
        with open(xvfb_log, "wb") as log:
            self.xvfb = subprocess.Popen(
                # -noreset: by default the server regenerates whenever its last
                # client leaves, and refuses connections meanwhile, so a program
                # started again right after the previous one quit could abort.
                ["Xvfb", "-displayfd", str(w), "-screen", "0", self.screen, "-nolisten", "tcp", "-noreset"],
                pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=log)
        os.close(w)
        # Xvfb writes its display number once it takes connections.
        num = b""
        deadline = time.time() + 60
        while not num.endswith(b"\n") and select.select([r], [], [], max(0, deadline - time.time()))[0]:
            chunk = os.read(r, 16)
            if not chunk:
                break
            num += chunk
        os.close(r)
        if not num.endswith(b"\n"):
            with open(xvfb_log, "rb") as f:
                told = f.read().decode(errors="replace")[-2000:]
            raise RuntimeError("Xvfb did not start (%s):\n%s" % (describe_status(self.xvfb.poll()), told))
        self.display = ":" + num.decode().strip()

    # -- the program -------------------------------------------------------
    def start(self, extra_args=()):
        if self.display is None:
            self.start_display()
        self.note_exit()
        if self.log is None:
            self.log = open(self.log_path, "ab")
        self.starts += 1
        command = [self.orrery] + self.args + list(extra_args)
        self.log.write(("== start %d: %s\n" % (self.starts, " ".join(command))).encode())
        self.log.flush()
        # In HOME, with core files allowed: a crash leaves its core there.
        self.proc = subprocess.Popen(command, env=self.env(), cwd=self.home, stdout=self.log,
                                     stderr=subprocess.STDOUT, preexec_fn=_allow_core_files)
        return self

    def note_exit(self):
        """Remembers how the previous run ended, for the report."""
        if self.proc is not None and self.proc.poll() is not None:
            self.finished.append((self.proc.args, self.proc.returncode))
            self.proc = None

    def xdotool(self, *args, check=True):
        # A bound on every helper run: a stuck X server fails the test with
        # its report instead of hanging until ctest kills it.
        r = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env(),
                           capture_output=True, text=True, timeout=TOOL_TIMEOUT)
        if check and r.returncode != 0:
            raise RuntimeError("xdotool %s failed: %s" % (args, r.stderr))
        return r.stdout.strip()

    def wait_window(self, name="Orrery", timeout=30):
        """Waits for a visible window whose title matches and returns its id."""
        return self.wait_until(lambda: self.xdotool("search", "--onlyvisible", "--name", name,
                                                    check=False).split()[:1], timeout,
                               "a window named %r" % name)[0]

    def main_window(self, timeout=30, min_width=600):
        """The largest visible window of the program, as (id, (x, y, w, h)),
        once it is at least min_width wide."""
        def largest():
            best = None
            for wid in self.windows():
                geo = self.geometry_or_none(wid)
                if geo and (best is None or geo[2] * geo[3] > best[1][2] * best[1][3]):
                    best = (wid, geo)
            return best if best and best[1][2] >= min_width else None

        return self.wait_until(largest, timeout, "a main window at least %d wide" % min_width)

    def wait_until(self, condition, timeout=20, what="the condition", interval=0.05, ends=False):
        """Polls condition() until it gives a true value, which it returns;
        fails the test, naming `what`, when the time is up or the program
        has ended (unless ends=True: its end is what is waited for). A
        RuntimeError from the harness (a window gone between two xdotool
        calls) counts as false."""
        deadline = time.time() + timeout
        error = None
        while True:
            try:
                value = condition()
            except RuntimeError as e:
                value, error = None, e
            # Looked at after the condition: once the program has gone, "no
            # such window" would pass for many conditions.
            ended = self.proc is not None and self.proc.poll() is not None
            if value and (ends or not ended):
                return value
            if ended and not ends:
                check(False, "orrery ended while waiting for %s" % what)
            if time.time() > deadline:
                check(False, "timed out after %g s waiting for %s%s" % (
                    timeout, what, " (last error: %s)" % error if error else ""))
            time.sleep(interval)

    def wait_picture(self, name, condition, timeout=20, what="the picture"):
        """Takes screenshots (as `name` in HOME) until condition(path) holds;
        returns the path of the one that passed."""
        path = os.path.join(self.home, name)
        return self.wait_until(lambda: condition(self.screenshot(path)) and path, timeout, what)

    def settle(self, name="settle", timeout=20):
        """Waits until two screenshots in a row are the same: the program has
        drawn all it was asked to. Returns the path of the last one."""
        paths = [os.path.join(self.home, "%s-%d.png" % (name, i)) for i in (0, 1)]
        self.screenshot(paths[0])
        turn = [0]

        def same():
            turn[0] ^= 1
            self.screenshot(paths[turn[0]])
            r = subprocess.run(["compare", "-metric", "AE", paths[0], paths[1], "null:"],
                               capture_output=True, text=True, timeout=TOOL_TIMEOUT)
            return r.stderr.split()[:1] == ["0"] and paths[turn[0]]

        return self.wait_until(same, timeout, "the picture to settle")

    def windows(self):
        """The program's visible windows."""
        return self.xdotool("search", "--onlyvisible", "--pid", self.proc.pid, check=False).split()

    def geometry(self, wid):
        out = self.xdotool("getwindowgeometry", "--shell", wid)
        vals = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(vals["X"]), int(vals["Y"]), int(vals["WIDTH"]), int(vals["HEIGHT"])

    def geometry_or_none(self, wid):
        """A window's frame, or None once it has gone."""
        try:
            return self.geometry(wid)
        except (RuntimeError, KeyError, ValueError):
            return None

    def focused(self):
        """The window that holds the keyboard, or "" for none."""
        return self.xdotool("getwindowfocus", check=False)

    def wait_keyboard_away(self, wid, what):
        """Waits until a window other than `wid` holds the keyboard (a sheet
        that just showed) and returns it, so that keys typed next reach it
        and not the window behind."""
        return self.wait_until(lambda: (lambda f: f not in ("", wid) and f)(self.focused()),
                               what=what + " to hold the keyboard")

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env(), check=True, timeout=TOOL_TIMEOUT)
        self.last_shot = path
        return path

    def pixel(self, path, x, y):
        out = subprocess.run(["convert", path, "-format", "%%[pixel:p{%d,%d}]" % (x, y), "info:"],
                             capture_output=True, text=True, check=True, timeout=TOOL_TIMEOUT).stdout
        return out.strip()

    def rgb(self, path, x, y):
        """The red, green and blue of one pixel of a screenshot, 0 to 255. The
        pixel reads "srgb(r,g,b)", "srgba(...)" or, in a grey picture, "gray(v)"."""
        text = self.pixel(path, x, y)
        values = [float(v.strip().rstrip("%")) for v in text[text.index("(") + 1:text.index(")")].split(",")]
        return tuple(values[:3]) if len(values) >= 3 else (values[0],) * 3

    def start_without_tour(self):
        """Starts once to make the settings, switches the tour off in them, and
        starts again; returns the main window as main_window() does."""
        self.start()
        wid, _ = self.main_window()
        self.key(wid, "ctrl+q")
        check(self.wait_exit() == 0, "first start did not end cleanly:\n" + self.output())
        con = sqlite3.connect(os.path.join(self.app_folder(), "Data2.data"))
        try:
            con.execute("UPDATE General SET value='1' WHERE field='Value02'")
            con.commit()
        finally:
            con.close()
        check(self.sqlite("Data2.data", "SELECT value FROM General WHERE field='Value02'") == [("1",)],
              "could not switch the tour off")
        self.start()
        return self.main_window()

    def create_planet(self, wid, name):
        """Creates a planet named `name` through the Planet menu's key and
        the creation sheet; returns once the sheet has closed."""
        alone = len(self.windows())
        self.key(wid, "ctrl+shift+n")
        self.wait_until(lambda: len(self.windows()) > alone, what="the creation sheet")
        self.wait_keyboard_away(wid, "the creation sheet")
        self.xdotool("type", "--delay", "30", name)
        self.xdotool("key", "Return")
        self.wait_until(lambda: len(self.windows()) == alone, what="the creation sheet to close")

    def save_as(self, wid, name):
        """Saves the composition as `name` in ~/Documents through the Save As
        panel; returns the package's path once it is written and the
        save's sheet has closed."""
        alone = len(self.windows())
        package = os.path.join(self.home, "Documents", name + ".qdx")
        self.key(wid, "ctrl+shift+s")
        panel = self.wait_window(SAVE_PANEL_TITLE)
        self.key(panel, "ctrl+a")
        self.type(panel, name)
        self.key(panel, "Return")
        self.wait_until(lambda: os.path.exists(os.path.join(package, "data3.xml")), what="the package")
        self.wait_until(lambda: len(self.windows()) == alone, what="the save's sheet to close")
        return package

    def key(self, wid, *keys):
        self.xdotool("windowfocus", "--sync", wid, check=False)
        self.xdotool("key", "--clearmodifiers", *keys)

    def type(self, wid, text):
        self.xdotool("windowfocus", "--sync", wid, check=False)
        self.xdotool("type", "--delay", "20", text)

    def click(self, x, y, button=1):
        self.xdotool("mousemove", "--sync", x, y)
        self.xdotool("click", button)

    def drag(self, x0, y0, x1, y1, steps=10):
        self.xdotool("mousemove", "--sync", x0, y0)
        self.xdotool("mousedown", 1)
        for i in range(1, steps + 1):
            self.xdotool("mousemove", "--sync", x0 + (x1 - x0) * i // steps, y0 + (y1 - y0) * i // steps)
            time.sleep(0.03)
        self.xdotool("mouseup", 1)

    def wait_exit(self, timeout=20):
        """The exit status; a negative one is the signal that ended it."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            check(False, "orrery did not exit within %g s" % timeout)

    def output(self, limit=4000):
        try:
            if self.log:
                self.log.flush()
            with open(self.log_path, "rb") as f:
                return f.read().decode(errors="replace")[-limit:]
        except OSError:
            return ""

    # -- what a failing test prints --------------------------------------
    def report(self):
        lines = ["---- orrery session in %s (kept), display %s" % (self.home, self.display)]
        runs = list(self.finished)
        if self.proc is not None:
            runs.append((self.proc.args, self.proc.poll()))
        for args, code in runs:
            lines.append("run %s: %s" % (" ".join(args), describe_status(code)))
        for name in sorted(os.listdir(self.home)):
            if name == "core" or name.startswith("core."):
                lines.append(backtrace(self.orrery, os.path.join(self.home, name)))
        if self.display and self.xvfb and self.xvfb.poll() is None:
            if self.last_shot:
                lines.append("last screenshot taken by the test: " + self.last_shot)
            try:
                if self.proc is not None and self.proc.poll() is None:
                    focus = self.focused()
                    for wid in self.windows():
                        name = self.xdotool("getwindowname", wid, check=False)
                        lines.append("window %s %r at %r%s" % (wid, name, self.geometry_or_none(wid),
                                                            " (has the keyboard)" if wid == focus else ""))
                lines.append("screen now: " + self.screenshot(os.path.join(self.home, "at-failure.png")))
            except (OSError, RuntimeError, subprocess.SubprocessError) as e:
                lines.append("the X server did not answer: %s" % e)
        else:
            lines.append("the X server is gone" + (" (last screenshot: %s)" % self.last_shot if self.last_shot else ""))
        lines.append("---- orrery's output (stdout and stderr):")
        lines.append(self.output(limit=12000).rstrip() or "(none)")
        lines.append("---- end of orrery's output")
        return "\n".join(lines)

    def sqlite(self, name, sql):
        con = sqlite3.connect(os.path.join(self.app_folder(), name))
        try:
            return con.execute(sql).fetchall()
        finally:
            con.close()

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None

    def close(self, keep=False):
        self.stop()
        if self.log:
            self.log.close()
            self.log = None
        if self.xvfb:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
            self.xvfb = None
        if self.own_home and not keep:
            shutil.rmtree(self.home, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, kind, value, tb):
        failed = kind is not None and not (kind is SystemExit and value.code in (0, None))
        if failed:
            if kind is not SystemExit:
                # The traceback comes first, as it would without us.
                import traceback
                traceback.print_exception(kind, value, tb)
            print(self.report(), flush=True)
        self.close(keep=failed)
        # An exception's traceback has been printed: end as a failure.
        if failed and kind is not SystemExit:
            sys.exit(1)


def fonts_conf(orrery):
    """The build's fontconfig file that shows only the project's fonts, so that
    another package's fonts cannot change what a test sees."""
    path = os.path.join(os.path.dirname(os.path.abspath(orrery)), "test-fonts", "fonts.conf")
    if not os.path.isfile(path):
        raise RuntimeError("no %s: configure the build first" % path)
    return path


def _allow_core_files():
    resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))


def describe_status(code):
    if code is None:
        return "still running"
    if code < 0:
        try:
            name = signal.Signals(-code).name
        except ValueError:
            name = "?"
        return "ended by signal %d (%s)" % (-code, name)
    return "exited with status %d" % code


def backtrace(program, core):
    """Every thread's stack from a core file, through gdb when there is one."""
    if not shutil.which("gdb"):
        return "core file at %s (no gdb for a backtrace)" % core
    # The thread that took the signal first, then all of them.
    try:
        r = subprocess.run(["gdb", "-batch", "-nx", "-ex", "bt", "-ex", "thread apply all bt", program, core],
                           capture_output=True, text=True, timeout=120)
    except subprocess.SubprocessError as e:
        return "core file at %s (gdb failed: %s)" % (core, e)
    text = "".join(line for line in r.stdout.splitlines(True) if not line.startswith("[New LWP"))
    return "backtrace from %s:\n%s" % (core, text[:16000])


# A picture we render matches its reference when at most PICTURE_PIXELS
# pixels differ by more than PICTURE_LEVELS in a channel, and at most
# PICTURE_SHIFTED in a hundred by more than PICTURE_SHIFT_LEVELS. The software
# renderer rounds a little otherwise on another processor, at edges most: on
# the tour pictures, llvmpipe built for other vector units put at most 14
# pixels more than 8 levels off, softpipe 163 of the 176400. A planet moved by
# a pixel or more changes a crescent of pixels outright, and a picture a few
# percent brighter, or with one channel shifted, moves most of its pixels by
# more than the small threshold.
PICTURE_LEVELS = 40
PICTURE_PIXELS = 12
PICTURE_SHIFT_LEVELS = 8
PICTURE_SHIFTED = 1


def rgba_of(path):
    """A picture's width, height and 8-bit RGBA bytes, through ImageMagick."""
    size = subprocess.run(["identify", "-format", "%w %h", path + "[0]"], capture_output=True, text=True,
                          check=True, timeout=TOOL_TIMEOUT).stdout.split()
    data = subprocess.run(["convert", path + "[0]", "-depth", "8", "rgba:-"], capture_output=True, check=True,
                          timeout=TOOL_TIMEOUT).stdout
    return int(size[0]), int(size[1]), data


def picture_difference(path, reference):
    """How far a rendered picture is from its reference: a text that names the
    count of pixels off by more than PICTURE_LEVELS, the count off by more
    than PICTURE_SHIFT_LEVELS, the largest difference in a channel and the
    mean difference of each channel, and whether the picture passes."""
    w, h, a = rgba_of(path)
    rw, rh, b = rgba_of(reference)
    if (w, h) != (rw, rh):
        return False, "%dx%d, not %dx%d" % (w, h, rw, rh)
    off, shifted, largest = 0, 0, 0
    sums = [0, 0, 0, 0]
    for i in range(0, len(a), 4):
        ds = (abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2]), abs(a[i + 3] - b[i + 3]))
        for c in range(4):
            sums[c] += ds[c]
        d = max(ds)
        if d > largest:
            largest = d
        if d > PICTURE_SHIFT_LEVELS:
            shifted += 1
            if d > PICTURE_LEVELS:
                off += 1
    pixels = w * h
    may_shift = pixels * PICTURE_SHIFTED // 100
    text = ("%d of %d pixels off by more than %d levels (at most %d may be), %d by more than %d (at most %d may be), "
            "largest difference %d, mean difference RGBA %s") % (
        off, pixels, PICTURE_LEVELS, PICTURE_PIXELS, shifted, PICTURE_SHIFT_LEVELS, may_shift, largest,
        " ".join("%.2f" % (s / pixels) for s in sums))
    return off <= PICTURE_PIXELS and shifted <= may_shift, text


def check(cond, message):
    if not cond:
        print("FAIL:", message, flush=True)
        sys.exit(1)
