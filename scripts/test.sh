#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit tests
# offscreen, the OpenGL tests and the end-to-end tests under Xvfb.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORRERY_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh" || exit 1
"$root/scripts/build.sh" || exit 1
cd "$build" || exit 1
jobs=$(nproc)
status=0
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" -L unit || status=1
xvfb-run -a -s "-screen 0 2560x1600x24" ctest --output-on-failure -j "$jobs" -L gl --no-tests=ignore || status=1
ctest --output-on-failure -j 4 -L e2e --no-tests=ignore || status=1
if [ -x "$build/tests/fuzz/run-fuzz.sh" ]; then "$build/tests/fuzz/run-fuzz.sh" || status=1; fi
if [ $status -eq 0 ]; then echo "All tests passed."; else echo "Some tests failed."; fi
exit $status
