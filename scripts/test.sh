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
# One closing line over the three runs.
read -r passed failed < <(awk '/tests passed, [0-9]+ tests? failed out of/ {
    for (i = 1; i <= NF; i++) if ($i == "failed") f += $(i-2); if ($(NF) ~ /^[0-9]+$/) t += $(NF) }
    END { print t - f, f + 0 }' "$log")
rm -f "$log"
[ "${failed:-0}" -eq 0 ] || status=1
echo "Tests: ${passed:-0} passed, ${failed:-0} failed"
exit $status
