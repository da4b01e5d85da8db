"""Help > User Guide through the keyboard: the alert asks first, Return
answers yes, and the browser (a stub named by BROWSER that logs its
argument) is started once with the shipped user guide's address."""
import os
import stat

import harness


def read(path):
    try:
        with open(path) as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def main():
    args = harness.parse_args()
    with harness.Session(args.orrery) as s:
        opened = os.path.join(s.home, "browser.log")
        stub = os.path.join(s.home, "browser-stub")
        with open(stub, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % opened)
        os.chmod(stub, stat.S_IRWXU)
        os.environ["BROWSER"] = stub
        wid, _ = s.start_without_tour()
        # Alt highlights the first menu; Left wraps round to Help, the last;
        # Down opens it on its first item, User Guide.
        s.key(wid, "alt")
        s.key(wid, "Left", "Down", "Return")
        # The alert's default button is yes.
        alert = s.wait_until(lambda: [w for w in s.windows() if w != wid and s.geometry(w)[2] < 900], what="the alert")
        s.key(alert[0], "Return")
        s.wait_until(lambda: read(opened), what="the browser stub")
        # Nothing further is started once the first one has been.
        s.settle()
        lines = read(opened)
        harness.check(len(lines) == 1, "browser started %d times: %r" % (len(lines), lines))
        harness.check(lines[0].startswith("file://") and lines[0].endswith("/help/user-guide.html"),
                      "address: %r" % lines[0])
        harness.check(os.path.isfile(lines[0][len("file://"):]), "the page is missing: %r" % lines[0])
        s.key(wid, "ctrl+q")
        harness.check(s.wait_exit() == 0, "exit:\n" + s.output())


if __name__ == "__main__":
    main()
