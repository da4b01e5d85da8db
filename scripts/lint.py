#!/usr/bin/env python3
"""Lints every source of src/ and tests/ in the build's compilation database
with clang-tidy and the root .clang-tidy, $ORRERY_JOBS at a time (all cores
by default), and fails on any finding in our own files. Fails as well on
QtTest's assertion macros in tests/: under GoogleTest nothing reads their
verdict, so a failed check passes and silently ends the test. First checks
that each file of a library folder, and of its tests, includes only from the
libraries it links, as the folders' CMakeLists.txt name them (fast: no build
needed, and `--includes` runs this check alone).

Needs a built tree: the generated interface headers, and ninja's record of
the headers each source includes. A source whose text, included headers,
compile command and lint configuration are all as they were at its last
clean lint is not linted again (the record is kept in the build folder; a
fresh build folder lints everything). The linter is pinned to one version,
like the formatter: another version brings other checks and other findings.

    scripts/lint.py [--all] [--includes] [FILE...]
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import time

TIDY = "clang-tidy-14"
FINDING = re.compile(r"^(/[^:\s]+):\d+:\d+: (warning|error): ")
# Lines of clang-tidy's own that end a finding's notes.
CHATTER = re.compile(r"^(\d+ (warnings?|errors?)( and \d+ errors?)? generated\.|Suppressed \d+ warnings|"
                     r"Use -header-filter|Error while processing )")

# orrery_library(name [FOLDERS sub...] LINKS lib...) in src/**/CMakeLists.txt.
LIBRARY_CALL = re.compile(r"\borrery_library\(([^)]*)\)")
QUOTED_INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def link_table(src):
    """Each library of src/ -> (the folder of its CMakeLists.txt, its source folders, what it links)."""
    libraries = {}
    for folder, _, names in os.walk(src):
        if "CMakeLists.txt" not in names:
            continue
        with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
            text = re.sub(r"#[^\n]*", "", f.read())
        home = os.path.relpath(folder, src)
        for call in LIBRARY_CALL.finditer(text):
            name, *words = call.group(1).split()
            parts, part = {"FOLDERS": [], "EXCLUDE": [], "LINKS": []}, None
            for word in words:
                if word in parts:
                    part = word
                elif part:
                    parts[part].append(word)
            folders = [os.path.normpath(os.path.join(home, d)) for d in parts["FOLDERS"] or ["."]]
            libraries[name] = (home, folders, parts["LINKS"])
    return libraries


def include_findings(root):
    """Includes of a library's header from a file whose library (or test program) does not link it."""
    src = os.path.join(root, "src")
    libraries = link_table(src)
    library_of = {folder: name for name, (_, folders, _) in libraries.items() for folder in folders}
    homes = {home for home, _, _ in libraries.values()}

    def reach(name, seen):
        if name in libraries and name not in seen:
            seen.add(name)
            for link in libraries[name][2]:
                reach(link, seen)
        return seen

    def home_of(folder):
        found = [h for h in homes if folder == h or folder.startswith(h + "/")]
        return max(found, key=len) if found else None

    findings = []
    for top in ("src", "tests"):
        for folder, _, names in os.walk(os.path.join(root, top)):
            rel = os.path.relpath(folder, os.path.join(root, top))
            if top == "src":
                if rel not in library_of:
                    continue
                allowed, who = reach(library_of[rel], set()), library_of[rel] + " does not"
            else:
                home = home_of(rel)
                if home is None:
                    continue
                allowed = set()
                for name, (h, _, _) in libraries.items():
                    if h == home:
                        reach(name, allowed)
                who = f"the tests of {home}/ do not"
            for name in sorted(n for n in names if n.endswith((".cpp", ".h"))):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = QUOTED_INCLUDE.match(line)
                        if not m or not os.path.isfile(os.path.join(src, m.group(1))):
                            continue
                        folder_of_header = os.path.dirname(os.path.normpath(m.group(1)))
                        target = library_of.get(folder_of_header)
                        if target and target not in allowed:
                            findings.append(f"{os.path.relpath(path, root)}:{number} includes "
                                            f"{folder_of_header}/, which {who} link")
    return findings


def ninja_deps(build):
    """Object file (relative to the build folder) -> the files it was built from, or None if stale."""
    out = subprocess.run(["ninja", "-C", build, "-t", "deps"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         text=True).stdout
    deps, current = {}, None
    for line in out.splitlines():
        if not line.strip():
            continue
        if not line[0].isspace():
            obj, _, state = line.partition(": ")
            current = [] if state.endswith("(VALID)") else None
            deps[obj] = current
        elif current is not None:
            current.append(line.strip())
    return deps


class Hasher:
    def __init__(self):
        self.known = {}

    def file(self, path):
        if path not in self.known:
            try:
                with open(path, "rb") as f:
                    self.known[path] = hashlib.sha256(f.read()).hexdigest()
            except OSError:
                self.known[path] = "missing"
        return self.known[path]


def object_of(command):
    words = shlex.split(command)
    return words[words.index("-o") + 1] if "-o" in words else None


def findings_in(output, ours):
    """The findings located in our files, each with its notes, as (first line, text)."""
    found, block = [], None
    for line in output.splitlines():
        m = FINDING.match(line)
        if m:
            block = [line] if ours.match(m.group(1)) else None
            if block is not None:
                found.append(block)
        elif CHATTER.match(line):
            block = None
        elif block is not None:
            block.append(line)
    return [(b[0], "\n".join(b)) for b in found]


# QtTest's checks, which record a failure only QTest::qExec reads.
QTEST_CHECK = re.compile(r"\b(QVERIFY\w*|QCOMPARE\w*|QTRY_\w+|QFAIL|QSKIP|QEXPECT_FAIL)\s*\(")


def qtest_checks(root, files):
    """file:line lines for each QtTest check in the test sources (all of tests/ when files is empty)."""
    if not files:
        listed = subprocess.run(["git", "-C", root, "ls-files", "-co", "--exclude-standard", "tests"],
                                stdout=subprocess.PIPE, text=True).stdout.split()
        files = [os.path.join(root, f) for f in listed]
    tests = os.path.join(root, "tests") + os.sep
    found = []
    for path in sorted(os.path.abspath(f) for f in files):
        if not path.startswith(tests) or not path.endswith((".cpp", ".h")) or not os.path.isfile(path):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = QTEST_CHECK.search(line.split("//", 1)[0])
                if m:
                    found.append(f"{os.path.relpath(path, root)}:{number}: QtTest check {m.group(1)} in a "
                                 "GoogleTest test cannot fail it: use the GoogleTest assertions or "
                                 "ASSERT_EVENTUALLY (tests/support/Eventually.h)")
    return found


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.abspath(os.environ.get("ORRERY_BUILD_DIR") or os.path.join(root, "build"))
    parser = argparse.ArgumentParser(description="Lint the sources with clang-tidy.")
    parser.add_argument("--all", action="store_true", help="lint every source, clean at its last lint or not")
    parser.add_argument("--includes", action="store_true", help="check the includes against the links only")
    parser.add_argument("files", nargs="*", help="lint only these sources")
    args = parser.parse_args()

    against_links = include_findings(root)
    for finding in against_links:
        print(finding)
    print(f"Includes: {len(against_links)} against the links" if against_links else "Includes: clean")
    if args.includes:
        return 1 if against_links else 0

    checks = qtest_checks(root, args.files)
    for line in checks:
        print(line)

    tidy = subprocess.run(["which", TIDY], stdout=subprocess.PIPE, text=True).stdout.strip()
    if not tidy:
        print(f"lint: {TIDY} is not installed")
        return 1
    database = os.path.join(build, "compile_commands.json")
    if not os.path.isfile(database):
        print(f"lint: no compile_commands.json in {build} (run scripts/build.sh)")
        return 1
    ours = re.compile("^" + re.escape(root) + "/(src|tests)/")
    with open(database, encoding="utf-8") as f:
        entries = {}
        for e in json.load(f):
            path = os.path.normpath(os.path.join(e["directory"], e["file"]))
            if ours.match(path):
                entries.setdefault(path, e)
    sources = sorted(entries)
    if args.files:
        wanted = {os.path.abspath(f) for f in args.files}
        unknown = wanted - set(sources)
        if unknown:
            print("lint: not in the compilation database: " + ", ".join(sorted(unknown)))
            return 1
        sources = [s for s in sources if s in wanted]

    # What a clean result depends on, per source.
    version = subprocess.run([tidy, "--version"], stdout=subprocess.PIPE, text=True).stdout
    config = hashlib.sha256(version.encode())
    configs = subprocess.run(["git", "-C", root, "ls-files", "-co", "--exclude-standard", ".clang-tidy",
                              "*/.clang-tidy"], stdout=subprocess.PIPE, text=True).stdout.split()
    for name in sorted(configs):
        with open(os.path.join(root, name), "rb") as f:
            config.update(name.encode() + b"\0" + f.read())
    deps, hasher = ninja_deps(build), Hasher()
    cache = os.path.join(build, "lint-cache")
    os.makedirs(cache, exist_ok=True)

    def key_of(source):
        inputs = deps.get(os.path.relpath(os.path.join(entries[source]["directory"],
                                                       object_of(entries[source]["command"]) or ""), build))
        if not inputs:
            return None
        h = config.copy()
        h.update(entries[source]["command"].encode())
        for path in inputs:
            h.update(path.encode() + b"\0" + hasher.file(path).encode())
        return h.hexdigest()

    def record_of(source):
        return os.path.join(cache, hashlib.sha256(source.encode()).hexdigest())

    def clean_before(source, key):
        try:
            with open(record_of(source), encoding="ascii") as f:
                return key is not None and f.read() == key
        except OSError:
            return False

    keys = {s: key_of(s) for s in sources}
    todo = [s for s in sources if args.all or not clean_before(s, keys[s])]

    def lint(source):
        done = subprocess.run([tidy, "-p", build, "--quiet", f"--header-filter={ours.pattern}", source],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
        return source, done.returncode, done.stdout

    start = time.monotonic()
    jobs = int(os.environ.get("ORRERY_JOBS") or os.cpu_count() or 1)
    shown, failed = {}, []
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        for source, rc, output in pool.map(lint, todo):
            found = findings_in(output, ours)
            for first, text in found:
                shown.setdefault(first, text)
            if rc != 0 and not found:
                failed.append((source, output))
            elif rc == 0 and not found and keys[source]:
                with open(record_of(source), "w", encoding="ascii") as f:
                    f.write(keys[source])
            elif found:
                try:
                    os.remove(record_of(source))
                except OSError:
                    pass
    took = time.monotonic() - start
    counted = f"{len(todo)} of {len(sources)} sources linted, {took:.0f}s"
    for text in shown.values():
        print(text)
    for source, output in failed:
        # No finding of ours, yet clang-tidy failed: the source did not parse, or clang-tidy stopped.
        print(f"clang-tidy failed on {source}:\n" + "\n".join(output.splitlines()[-30:]))
    if shown or failed or checks:
        print(f"Lint: {len(shown) + len(checks)} findings, {len(failed)} sources failed ({counted})")
        return 1
    print(f"Lint: clean ({counted})")
    return 1 if against_links else 0


if __name__ == "__main__":
    sys.exit(main())
