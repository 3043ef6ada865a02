#!/usr/bin/env bash
# With a display (CI runs this under Xvfb), tolvar opens its 640x480 window instead of running
# headless, runs and exits 0. Without one there is nothing to show: skipped (77).
set -u
tolvar=$1
data=$2
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "no display: skipped"
    exit 77
fi
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

timeout 60 "$tolvar" --verbose --seed 7 --data "$data" >"$out" 2>"$err"
rc=$?
if [ "$rc" -ne 0 ]; then
    echo "tolvar exited with $rc"
    cat "$out" "$err"
    exit 1
fi
if ! grep -qx "display: window 640x480" "$out" || grep -q "running headless" "$err"; then
    echo "tolvar did not open its window:"
    cat "$out" "$err"
    exit 1
fi
echo "window opened, exit 0"
