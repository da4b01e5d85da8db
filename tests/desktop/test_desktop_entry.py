"""The desktop integration as a package installs it: the entry, the icon it
names in every size, and the AppStream data, each accepted by its validator.
The committed icon files are the ones tools/app_icon.py draws."""
import argparse
import configparser
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

ARGS = None
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def run(*cmd):
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


class InstalledDesktopEntry(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.prefix = cls.tmp.name
        done = run(ARGS.cmake, "--install", ARGS.build, "--prefix", cls.prefix)
        if done.returncode != 0:
            raise AssertionError("cmake --install failed:\n" + done.stdout)
        cls.share = os.path.join(cls.prefix, "share")
        cls.entry_path = os.path.join(cls.share, "applications", "orrery.desktop")
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        parser.read(cls.entry_path, encoding="utf-8")
        cls.entry = parser["Desktop Entry"]

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_entry_is_valid_and_starts_the_installed_program(self):
        done = run("desktop-file-validate", self.entry_path)
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertNotIn("error:", done.stdout)
        program = self.entry["Exec"].split()[0]
        self.assertTrue(os.access(os.path.join(self.prefix, "bin", program), os.X_OK), program)
        self.assertIn("%F", self.entry["Exec"].split())

    def test_entry_does_not_claim_folders(self):
        # Claiming inode/directory offers the program for every folder.
        types = [t for t in self.entry.get("MimeType", "").split(";") if t]
        self.assertNotIn("inode/directory", types)

    def test_named_icon_is_installed_in_every_size(self):
        icon = self.entry["Icon"]
        hicolor = os.path.join(self.share, "icons", "hicolor")
        for size in ICON_SIZES:
            with self.subTest(size=size):
                path = os.path.join(hicolor, f"{size}x{size}", "apps", icon + ".png")
                self.assertTrue(os.path.isfile(path), path)
                self.assertEqual(png_size(path), (size, size))
        svg = ET.parse(os.path.join(hicolor, "scalable", "apps", icon + ".svg")).getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")

    def test_appstream_data_is_valid_and_names_the_entry(self):
        folder = os.path.join(self.share, "metainfo")
        files = [f for f in os.listdir(folder) if f.endswith(".metainfo.xml")]
        self.assertEqual(len(files), 1, files)
        path = os.path.join(folder, files[0])
        done = run("appstreamcli", "validate", "--no-net", "--explain", path)
        self.assertEqual(done.returncode, 0, done.stdout)
        root = ET.parse(path).getroot()
        self.assertEqual(files[0], root.findtext("id") + ".metainfo.xml")
        self.assertEqual(root.findtext("launchable[@type='desktop-id']"), "orrery.desktop")
        self.assertEqual(root.findtext("provides/binary"), self.entry["Exec"].split()[0])


class CommittedIcon(unittest.TestCase):
    def test_generator_draws_the_committed_files(self):
        committed = os.path.join(ARGS.source, "resources", "icons")
        with tempfile.TemporaryDirectory() as out:
            done = run(sys.executable, os.path.join(ARGS.source, "tools", "app_icon.py"), out)
            self.assertEqual(done.returncode, 0, done.stdout)
            drawn = sorted(os.path.relpath(os.path.join(d, f), out) for d, _, fs in os.walk(out) for f in fs)
            self.assertEqual(len(drawn), len(ICON_SIZES) + 1, drawn)
            for name in drawn:
                with self.subTest(file=name):
                    with open(os.path.join(out, name), "rb") as a, open(os.path.join(committed, name), "rb") as b:
                        self.assertTrue(a.read() == b.read(), name + " differs from what tools/app_icon.py draws")


if __name__ == "__main__":
    p = argparse.ArgumentParser()
    p.add_argument("--cmake", default="cmake")
    p.add_argument("--build", required=True)
    p.add_argument("--source", required=True)
    ARGS, rest = p.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
