#!/usr/bin/env bash
# The window changes nothing in the match: a seeded demo played in a window of a virtual display, in
# real time, snaps, calls its plays, scores and ends its periods at the same match ticks as the same
# demo headless, up to its second snap (the match-state lines of the two traces agree up to the
# window's last tick). Needs a display (CI runs it under Xvfb) and xdotool for Escape; skipped
# (77) without them.
source "$(dirname "$0")/common.bash"
if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null; then
    echo "no display or no xdotool: skipped"
    exit 77
fi
export TOLVAR_SAVEDIR=$dir
"$tolvar" --demo --seed 7 --nosound --data "$data" --trace "$dir/window" >"$dir/out" 2>"$dir/err" &
pid=$!
trap 'kill "$pid" 2>/dev/null; rm -rf "$dir"' EXIT

# The match-state lines (the snap, the play calls, scores and period ends) without the frame stamp.
matchlines() { grep -E '^tick=[0-9]+ frame=[0-9]+ (snap|pcall|score|period) ' "$1" | sed 's/ frame=[0-9]*//'; }
lasttick() { tail -1 "$1" | sed -n 's/^tick=\([0-9]*\) .*/\1/p'; }

# Until the second snap (the first play from scrimmage after the kickoff), two minutes at most.
for ((i = 0; i < 240; i++)); do
    snaps=$(grep -c ' snap ' "$dir/window" 2>/dev/null || true)
    [ "${snaps:-0}" -ge 2 ] && break
    kill -0 "$pid" 2>/dev/null || fail "the windowed demo ended early: $(tail -3 "$dir/err")"
    sleep 0.5
done
window=$(xdotool search --name '^TolvarPC$' | tail -1)
[ -n "$window" ] || fail "no window named TolvarPC"
xdotool mousemove --window "$window" 320 240
xdotool windowfocus --sync "$window"
xdotool key Escape
wait "$pid" || fail "the windowed demo exited with $?"
grep -q "running headless" "$dir/err" && fail "the game ran headless"
[ "$(grep -c ' snap ' "$dir/window")" -ge 2 ] || fail "the windowed demo did not reach its second snap"
until=$(lasttick "$dir/window")

"$tolvar" --headless --demo --seed 7 --nosound --data "$data" --trace "$dir/headless" >/dev/null 2>&1 ||
    fail "the headless demo failed"
matchlines "$dir/window" | awk -v t="$until" '{ split($1, a, "="); if (a[2] < t) print }' >"$dir/w"
matchlines "$dir/headless" | awk -v t="$until" '{ split($1, a, "="); if (a[2] < t) print }' >"$dir/h"
diff "$dir/h" "$dir/w" >"$dir/diff" || fail "the windowed match differs from the headless one: $(head -6 "$dir/diff")"
echo "windowed and headless demos agree up to tick $until ($(wc -l <"$dir/w") match lines)"
