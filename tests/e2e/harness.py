"""Runs the real orrery under a private Xvfb and drives it from outside.

Each Session has its own X display and its own HOME, so tests can run side
by side. xdotool moves the pointer and types; ImageMagick takes screenshots.
"""
import argparse
import os
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time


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
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", self.screen, "-nolisten", "tcp"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        num = b""
        deadline = time.time() + 20
        while not num.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(r, 16)
            if not chunk:
                break
            num += chunk
        os.close(r)
        if not num.strip():
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + num.decode().strip()

    # -- the program -------------------------------------------------------
    def start(self, extra_args=()):
        if self.display is None:
            self.start_display()
        self.log = open(self.log_path, "ab")
        self.proc = subprocess.Popen([self.orrery] + self.args + list(extra_args), env=self.env(),
                                     stdout=self.log, stderr=subprocess.STDOUT)
        return self

    def xdotool(self, *args, check=True):
        r = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env(),
                           capture_output=True, text=True)
        if check and r.returncode != 0:
            raise RuntimeError("xdotool %s failed: %s" % (args, r.stderr))
        return r.stdout.strip()

    def wait_window(self, name="Orrery", timeout=30):
        """Waits for a visible window whose title matches and returns its id."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("orrery exited early with %s:\n%s" % (self.proc.returncode, self.output()))
            out = self.xdotool("search", "--onlyvisible", "--name", name, check=False)
            if out:
                return out.split()[0]
            time.sleep(0.2)
        raise RuntimeError("no window named %r appeared:\n%s" % (name, self.output()))

    def main_window(self, timeout=30):
        """The largest visible window of the program, as (id, (x, y, w, h))."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("orrery exited early with %s:\n%s" % (self.proc.returncode, self.output()))
            best = None
            for wid in self.xdotool("search", "--onlyvisible", "--pid", self.proc.pid, check=False).split():
                try:
                    geo = self.geometry(wid)
                except RuntimeError:
                    continue
                if best is None or geo[2] * geo[3] > best[1][2] * best[1][3]:
                    best = (wid, geo)
            if best and best[1][2] >= 600:
                return best
            time.sleep(0.2)
        raise RuntimeError("no main window:\n" + self.output())

    def wait_until(self, condition, timeout=20, what="the condition"):
        """Polls condition() until it gives a true value, which it returns;
        fails the test when the time is up."""
        deadline = time.time() + timeout
        while True:
            if self.proc is not None and self.proc.poll() is not None:
                raise RuntimeError("orrery exited early with %s:\n%s" % (self.proc.returncode, self.output()))
            value = condition()
            if value or time.time() > deadline:
                break
            time.sleep(0.05)
        check(value, "timed out waiting for %s:\n%s" % (what, self.output()))
        return value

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
                               capture_output=True, text=True)
            return r.stderr.split()[:1] == ["0"] and paths[turn[0]]

        return self.wait_until(same, timeout, "the picture to settle")

    def windows(self):
        """The program's visible windows."""
        return self.xdotool("search", "--onlyvisible", "--pid", self.proc.pid, check=False).split()

    def geometry(self, wid):
        out = self.xdotool("getwindowgeometry", "--shell", wid)
        vals = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(vals["X"]), int(vals["Y"]), int(vals["WIDTH"]), int(vals["HEIGHT"])

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env(), check=True)
        return path

    def pixel(self, path, x, y):
        out = subprocess.run(["convert", path, "-format", "%%[pixel:p{%d,%d}]" % (x, y), "info:"],
                             capture_output=True, text=True, check=True).stdout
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
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            raise RuntimeError("orrery did not exit:\n%s" % self.output())

    def output(self):
        try:
            self.log.flush()
            with open(self.log_path, "rb") as f:
                return f.read().decode(errors="replace")[-4000:]
        except OSError:
            return ""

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
        self.proc = None

    def close(self, keep=False):
        self.stop()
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

    def __exit__(self, *exc):
        self.close()


def check(cond, message):
    if not cond:
        print("FAIL:", message)
        sys.exit(1)
