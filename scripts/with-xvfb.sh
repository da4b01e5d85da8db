#!/usr/bin/env bash
# Runs a command under an Xvfb of its own (2560x1600x24, or $ORRERY_XVFB_SCREEN)
# and returns its status. The server picks a free display itself and says
# which (-displayfd), so servers started side by side never race for one
# number the way `xvfb-run -a` does.
set -uo pipefail
[ $# -gt 0 ] || { echo "usage: with-xvfb.sh COMMAND..." >&2; exit 2; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# -noreset: the server stays up between clients.
Xvfb -displayfd 3 -screen 0 "${ORRERY_XVFB_SCREEN:-2560x1600x24}" -nolisten tcp -noreset \
  3>"$dir/display" >"$dir/log" 2>&1 &
xvfb=$!
display=
for _ in $(seq 600); do
  display=$(head -n 1 "$dir/display" 2>/dev/null)
  [ -n "$display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.05
done
if [ -z "$display" ]; then
  echo "with-xvfb.sh: Xvfb did not start:" >&2
  cat "$dir/log" >&2
  kill "$xvfb" 2>/dev/null
  exit 1
fi
DISPLAY=:$display "$@"
status=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
exit $status
