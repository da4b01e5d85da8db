#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit tests
# offscreen, the OpenGL tests and the end-to-end tests under Xvfb; checks the
# format and lints the sources first.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORRERY_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh" || exit 1
"$root/scripts/build.sh" || exit 1
cd "$build" || exit 1
jobs=${ORRERY_JOBS:-$(nproc)}
status=0
log=$(mktemp)
run() { "$@" 2>&1 | tee -a "$log"; return "${PIPESTATUS[0]}"; }
run bash "$root/scripts/check-format.sh" || status=1
run python3 "$root/scripts/lint.py" || status=1
QT_QPA_PLATFORM=offscreen run ctest --output-on-failure -j "$jobs" -L unit || status=1
# One at a time: the OpenGL tests share one X server, and window focus is the server's.
run xvfb-run -a -s "-screen 0 2560x1600x24" ctest --output-on-failure -j 1 -L gl --no-tests=ignore || status=1
run ctest --output-on-failure -j 1 -L e2e --no-tests=ignore || status=1
if [ -x "$build/tests/fuzz/run-fuzz.sh" ]; then run "$build/tests/fuzz/run-fuzz.sh" || status=1; fi
# The unit and OpenGL tests once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a folder of their own (ORRERY_SANITIZE_RUN=0 skips it).
if [ "${ORRERY_SANITIZE_RUN:-1}" != 0 ]; then
  asan=${ORRERY_ASAN_BUILD_DIR:-$root/build-asan}
  echo "== unit and OpenGL tests under AddressSanitizer and UndefinedBehaviorSanitizer ($asan)"
  # The build runs test programs to list their tests: no leak check there.
  if ASAN_OPTIONS=detect_leaks=0 ORRERY_BUILD_DIR=$asan "$root/scripts/build.sh" -DORRERY_SANITIZE=ON \
    -DORRERY_BENCH=OFF; then
    sanitizers() {
      ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0 \
      LSAN_OPTIONS=suppressions=$root/scripts/lsan.supp:print_suppressions=0 \
      UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 "$@"
    }
    asan_status=0
    (cd "$asan" && sanitizers env QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" -L unit 2>&1) \
      | tee -a "$log"; [ "${PIPESTATUS[0]}" -eq 0 ] || asan_status=1
    # No leak check in the OpenGL processes: LeakSanitizer's tracer crashes
    # now and then while it stops the threads of Mesa and the X connection,
    # after the test has passed. Mesa renders on the test's own thread.
    (cd "$asan" && sanitizers env ASAN_OPTIONS=halt_on_error=1:detect_leaks=0:abort_on_error=0 LP_NUM_THREADS=0 \
      xvfb-run -a -s "-screen 0 2560x1600x24" ctest --output-on-failure -j 1 -L gl \
      --no-tests=ignore 2>&1) | tee -a "$log"; [ "${PIPESTATUS[0]}" -eq 0 ] || asan_status=1
    if [ $asan_status -ne 0 ]; then
      echo "== the sanitizer run failed: the report above each failed test names the fault"
      echo "   (\"ERROR: AddressSanitizer\", \"runtime error:\" for undefined behaviour, \"ERROR: LeakSanitizer\");"
      echo "   leaks in libraries that are not ours go into scripts/lsan.supp"
      status=1
    fi
  else
    echo "== the sanitizer build failed"
    status=1
  fi
fi
# One closing line over all the runs.
read -r passed failed < <(awk '/tests passed, [0-9]+ tests? failed out of/ {
    for (i = 1; i <= NF; i++) if ($i == "failed") f += $(i-2); if ($(NF) ~ /^[0-9]+$/) t += $(NF) }
    END { print t - f, f + 0 }' "$log")
rm -f "$log"
[ "${failed:-0}" -eq 0 ] || status=1
echo "Tests: ${passed:-0} passed, ${failed:-0} failed"
exit $status
