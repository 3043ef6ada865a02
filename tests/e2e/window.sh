#!/usr/bin/env bash
# With a display (CI runs this under Xvfb), tolvar opens its 640x480 window instead of running
# headless and shows the title page; Escape ends it with exit 0. Without a display, or without
# xdotool to press the key, skipped (77).
set -u
tolvar=$1
data=$2
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "no display: skipped"
    exit 77
fi
command -v xdotool >/dev/null || { echo "no xdotool: skipped"; exit 77; }
work=$(mktemp -d)
export TOLVAR_SAVEDIR=$work
"$tolvar" --verbose --seed 7 --data "$data" >"$work/out" 2>"$work/err" &
pid=$!
trap 'kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() {
    echo "$1"
    cat "$work/out" "$work/err"
    exit 1
}

# The main loop runs once the title page is up.
for ((i = 0; i < 120; i++)); do
    grep -q "^run: main loop" "$work/out" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
done
grep -q "^run: main loop" "$work/out" || fail "tolvar did not reach its main loop"
window=$(xdotool search --name '^TolvarPC$' | tail -1)
[ -n "$window" ] || fail "no window named TolvarPC"
xdotool mousemove --window "$window" 320 240
xdotool windowfocus --sync "$window"
xdotool key Escape
for ((i = 0; i < 60; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
kill -0 "$pid" 2>/dev/null && fail "tolvar still runs 30 s after Escape"
wait "$pid"
rc=$?
[ "$rc" -eq 0 ] || fail "tolvar exited with $rc"
if ! grep -qx "display: window 640x480" "$work/out" || grep -q "running headless" "$work/err"; then
    fail "tolvar did not open its window:"
fi
echo "window opened, Escape left with exit 0"
