#!/usr/bin/env bash
# Fails when a tracked C++ file is off the .clang-format style. The formatter is
# pinned to one version: another version formats some constructs differently.
# With --fix, formats the files in place instead.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1
fmt=clang-format-14
command -v "$fmt" >/dev/null || { echo "check-format: $fmt is not installed"; exit 1; }
mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
if [ "${1:-}" = "--fix" ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -r -P "$(nproc)" -n 16 "$fmt" -i
  exit 0
fi
off=$(printf '%s\0' "${files[@]}" | xargs -0 -r -P "$(nproc)" -n 16 "$fmt" --dry-run 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning:.*/\1/p' | sort -u)
if [ -n "$off" ]; then
  echo "Files off the .clang-format style (run scripts/check-format.sh --fix):"
  printf '    %s\n' $off
  exit 1
fi
echo "Format: ${#files[@]} files clean"
