#!/usr/bin/env bash
# Configures and builds Orrery into build/ (or $ORRERY_BUILD_DIR), with
# $ORRERY_JOBS jobs (all cores by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORRERY_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
cmake --build "$build" --parallel "${ORRERY_JOBS:-$(nproc)}"
