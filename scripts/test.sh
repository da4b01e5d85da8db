#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the format check and
# the lint, the unit tests offscreen, the OpenGL tests and the end-to-end tests
# under Xvfb, the fuzz targets, and the unit and OpenGL tests once more built
# with AddressSanitizer and UndefinedBehaviorSanitizer (ORRERY_SANITIZE_RUN=0
# skips those).
#
# Stages that share no X display run side by side: the sanitizer and fuzz
# builds in the background (three quarters of the jobs, at a lower priority,
# so that they take what the lint leaves and most cores after it) while the
# format, lint, unit, OpenGL and end-to-end stages run; the OpenGL tests in
# shards, each under an X server of its own; the end-to-end tests in parallel
# (each session starts its own X server and HOME); the four fuzz targets
# together, beside the sanitizer tests. Each stage ends with a line
# "== stage (N s)"; the last lines list the failed tests, the skipped tests
# with their reasons, and count the tests. Any failed stage, in the
# foreground or the background, makes the status non-zero. Under ORRERY_CI=1 (.ci/run sets it) so does a
# skip that is not in expected_skips below.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORRERY_BUILD_DIR:-$root/build}
asan=${ORRERY_ASAN_BUILD_DIR:-$root/build-asan}
jobs=${ORRERY_JOBS:-$(nproc)}
export ORRERY_JOBS=$jobs
half=$((jobs / 2 > 0 ? jobs / 2 : 1))
# Not all the jobs: a sanitizer compile and a clang-tidy each take up to 1 GB.
background_jobs=$((jobs * 3 / 4 > 0 ? jobs * 3 / 4 : 1))
shards=$((jobs < 4 ? jobs : 4))
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
status=0

# Tests that skip on the CI machine for a reason of their own, as "pattern|why"
# (a shell pattern on the ctest name; the second run of the number-text tests
# is named de_DE.<name>). Under ORRERY_CI=1 any other skip fails the run: one
# for want of something the project installs (bindfs, /dev/fuse, a mount, a
# font, setfacl) means that the test never ran.
expected_skips=(
  "FileHelpers.CopyOfAnUnreadableFileFailsWhole|root reads every file, and CI runs as root"
)

# stage NAME COMMAND...: runs the command, keeps its output for the closing
# count, and ends with the stage's time.
stage() {
  local name=$1 start=$SECONDS out rc
  shift
  out=$(mktemp "$logs/stage.XXXXXX")
  "$@" 2>&1 | tee "$out"
  rc=${PIPESTATUS[0]}
  echo "== $name ($((SECONDS - start)) s)$([ "$rc" -eq 0 ] || echo ", failed")"
  return "$rc"
}

# The OpenGL tests of a build folder in shards, each under its own X server
# (window focus is a server's, so tests sharing one could disturb each other).
# TAG names the shards' records of their tests.
gl_tests() {
  local dir=$1 tag=$2 i rc=0 pids=()
  shift 2
  for i in $(seq "$shards"); do
    (cd "$dir" && "$@" "$root/scripts/with-xvfb.sh" ctest --output-on-failure -j 1 -L gl -I "$i,,$shards" \
      --no-tests=ignore --output-junit "$logs/junit-$tag-$i.xml") >"$logs/gl-$i.out" 2>&1 &
    pids+=($!)
  done
  for i in $(seq "$shards"); do
    wait "${pids[$((i - 1))]}" || rc=1
    cat "$logs/gl-$i.out"
  done
  return $rc
}

# A background job's output is shown once it has ended, and its status counts.
join() {
  local pid=$1 out=$2
  wait "$pid"
  local rc=$?
  cat "$out"
  [ "$rc" -eq 0 ] || status=1
}

stage "packages" "$root/scripts/install-deps.sh" || exit 1
stage "build" "$root/scripts/build.sh" || exit 1

sanitize=${ORRERY_SANITIZE_RUN:-1}
fuzz=$build/tests/fuzz/run-fuzz.sh
[ -x "$fuzz" ] || fuzz=
sanitizer_build() {
  # The build runs test programs to list their tests: no leak check there.
  ASAN_OPTIONS=detect_leaks=0 ORRERY_BUILD_DIR=$asan ORRERY_JOBS=$background_jobs nice -n 10 "$root/scripts/build.sh" \
    -DORRERY_SANITIZE=ON -DORRERY_BENCH=OFF
}
(
  rc=0
  if [ "$sanitize" != 0 ]; then
    if stage "sanitizer build ($asan)" sanitizer_build; then touch "$logs/asan-built"; else rc=1; fi
  fi
  if [ -n "$fuzz" ]; then
    if stage "fuzz build" env ORRERY_JOBS=$background_jobs nice -n 10 "$fuzz" --build-only; then touch "$logs/fuzz-built"; else rc=1; fi
  fi
  exit $rc
) >"$logs/background.out" 2>&1 &
background=$!

stage "format" bash "$root/scripts/check-format.sh" || status=1
stage "lint" python3 "$root/scripts/lint.py" || status=1
stage "unit tests" env -C "$build" QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" -L unit \
  --output-junit "$logs/junit-unit.xml" || status=1
stage "OpenGL tests" gl_tests "$build" gl || status=1
stage "end-to-end tests" env -C "$build" ctest --output-on-failure -j "$half" -L e2e --no-tests=ignore \
  --output-junit "$logs/junit-e2e.xml" || status=1

echo "== the background builds:"
join "$background" "$logs/background.out"

if [ -e "$logs/fuzz-built" ]; then
  (stage "fuzz targets" "$fuzz" --run-only) >"$logs/fuzz.out" 2>&1 &
  fuzzing=$!
else
  fuzzing=
fi
if [ -e "$logs/asan-built" ]; then
  asan_status=0
  stage "unit tests under the sanitizers" env -C "$asan" ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0 \
    LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 QT_QPA_PLATFORM=offscreen \
    ctest --output-on-failure -j "$((jobs > 4 ? jobs - 4 : 1))" -L unit \
    --output-junit "$logs/junit-sanitizers-unit.xml" || asan_status=1
  # No leak check in the OpenGL processes: LeakSanitizer's tracer crashes
  # now and then while it stops the threads of Mesa and the X connection,
  # after the test has passed. Mesa renders on the test's own thread.
  stage "OpenGL tests under the sanitizers" gl_tests "$asan" sanitizers-gl \
    env ASAN_OPTIONS=halt_on_error=1:detect_leaks=0:abort_on_error=0 LP_NUM_THREADS=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 || asan_status=1
  if [ $asan_status -ne 0 ]; then
    echo "== the sanitizer run failed: the report above each failed test names the fault"
    echo "   (\"ERROR: AddressSanitizer\", \"runtime error:\" for undefined behaviour, \"ERROR: LeakSanitizer\");"
    echo "   leaks in libraries that are not ours go into scripts/lsan.supp"
    status=1
  fi
fi
if [ -n "$fuzzing" ]; then
  join "$fuzzing" "$logs/fuzz.out"
fi

# The failed tests with their first assertions, and the skipped tests with
# their reasons, from ctest's record of each run
# (DISABLED_ tests, children that other tests run, are not skips). Fails
# under ORRERY_CI=1 on a skip that expected_skips does not hold.
list_outcomes() {
  python3 - "$logs" "${ORRERY_CI:-0}" "${expected_skips[@]}" <<'EOF'
import fnmatch, glob, os, re, sys
import xml.etree.ElementTree as ET

logs, ci = sys.argv[1], sys.argv[2] == "1"
expected = [e.split("|", 1)[0] for e in sys.argv[3:]]
skips = []
failures = []
for path in sorted(glob.glob(os.path.join(logs, "junit-*.xml"))):
    run = re.sub(r"-\d+$", "", os.path.basename(path)[len("junit-"):-len(".xml")])
    try:
        cases = list(ET.parse(path).getroot().iter("testcase"))
    except (ET.ParseError, OSError) as e:
        print("== no record of the outcomes of a run: %s" % e)
        continue
    for case in cases:
        if case.find("failure") is not None or case.get("status") == "fail":
            out = case.findtext("system-out") or ""
            # The assertions GoogleTest or the end-to-end test printed, so that
            # the tail of a long log still says what went wrong.
            lines = [l.strip() for l in out.splitlines()
                     if re.search(r"Failure|FAIL|Error|error:|Expected|Which is|Value of|Actual|Timeout|Assertion", l)]
            failures.append((case.get("name"), run, lines[:6]))
            continue
        if case.find("skipped") is None:
            continue
        out = case.findtext("system-out") or ""
        # GoogleTest prints "file:line: Skipped", the reason, then "[  SKIPPED ]".
        m = re.search(r": Skipped\n(.*?)\n*\[  SKIPPED \]", out, re.S)
        why = (m.group(1).strip() or "no reason given") if m else "no reason in the output ctest kept"
        skips.append((case.get("name"), run, " ".join(why.split())))
if failures:
    print("Failed tests:")
for name, run, lines in failures:
    print("  %s (%s)" % (name, run))
    for line in lines:
        print("      " + line[:200])
unexpected = 0
if skips:
    print("Skipped tests:")
for name, run, why in skips:
    known = any(fnmatch.fnmatchcase(name, pattern) for pattern in expected)
    unexpected += not known
    print("  %s (%s): %s%s" % (name, run, why, "" if known else "  [not in expected_skips]"))
if unexpected and ci:
    print("== %d unexpected skip(s) fail the CI run: those tests did not run. Give them what they want," % unexpected)
    print("   or add them to expected_skips in scripts/test.sh with the reason they cannot run on the CI machine")
sys.exit(1 if unexpected and ci else 0)
EOF
}
list_outcomes || status=1

# One closing line over all the runs; ctest counts a skipped test as passed.
read -r passed skipped failed < <(cat "$logs"/stage.* | awk '/tests passed, [0-9]+ tests? failed out of/ {
    for (i = 1; i <= NF; i++) if ($i == "failed") f += $(i-2); if ($(NF) ~ /^[0-9]+$/) t += $(NF) }
    /^\t *[0-9]+ - .* \(Skipped\)$/ { s++ }
    END { print t - f - s, s + 0, f + 0 }')
[ "${failed:-0}" -eq 0 ] || status=1
echo "Tests: ${passed:-0} passed, ${skipped:-0} skipped, ${failed:-0} failed"
exit $status
