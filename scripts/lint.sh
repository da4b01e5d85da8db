#!/usr/bin/env bash
# Runs clang-tidy with the root .clang-tidy over every source of src/ and
# tests/ in the build's compilation database, $ORRERY_JOBS at a time (all
# cores by default), and fails on any finding in our own files. Needs a
# configured and built tree (the generated interface headers): run after
# scripts/build.sh. The linter is pinned to one version, like the formatter:
# another version brings other checks and other findings.
#
#   scripts/lint.sh [FILE...]   lint only these sources (paths from the root)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORRERY_BUILD_DIR:-$root/build}
tidy=clang-tidy-14
runner=run-clang-tidy-14
for tool in "$tidy" "$runner"; do
  command -v "$tool" >/dev/null || { echo "lint: $tool is not installed"; exit 1; }
done
[ -f "$build/compile_commands.json" ] || { echo "lint: no compile_commands.json in $build (run scripts/build.sh)"; exit 1; }

ours="^$root/(src|tests)/"
if [ $# -gt 0 ]; then
  files=()
  for f in "$@"; do files+=("^$(cd "$(dirname "$f")" && pwd)/$(basename "$f")\$"); done
else
  files=("$ours")
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
start=$(date +%s)
"$runner" -clang-tidy-binary "$(command -v "$tidy")" -p "$build" -j "${ORRERY_JOBS:-$(nproc)}" -quiet \
  -header-filter="$ours" "${files[@]}" >"$log" 2>&1
rc=$?

# A finding is a "path:line:col: warning|error:" line with its notes and
# source lines up to the next finding or the next file's command line. Only
# those located in src/ or tests/ count: the analyzer also reports paths that
# end inside Qt's headers (see .clang-tidy).
sed 's/\x1b\[[0-9;]*m//g' "$log" | awk -v ours="$ours" '
  /^[^ :]+:[0-9]+:[0-9]+: (warning|error): / {
    file = $0; sub(/:[0-9]+:[0-9]+: .*/, "", file)
    keep = file ~ ours
    if (keep && !seen[$0]++) { n++; show = 1 } else show = 0
  }
  /^(clang-tidy-14|[0-9]+ (warnings?|errors?) generated|Suppressed|Use -header-filter|Error while processing)/ { show = 0 }
  show { print }
  END { exit n > 0 }' >"$log.found"
found=$?
took=$(($(date +%s) - start))
if [ $found -ne 0 ]; then
  cat "$log.found"
  echo "Lint: $(grep -cE '^[^ :]+:[0-9]+:[0-9]+: (warning|error): ' "$log.found") findings (${took}s)"
  rm -f "$log.found"
  exit 1
fi
rm -f "$log.found"
if [ $rc -ne 0 ]; then
  # No finding of ours, yet clang-tidy failed: a source did not parse, or
  # clang-tidy stopped. Show what it said.
  sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -vE '^[0-9]+ warnings? generated' | tail -40
  echo "Lint: clang-tidy failed (${took}s)"
  exit 1
fi
echo "Lint: clean (${took}s)"
