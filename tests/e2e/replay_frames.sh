#!/usr/bin/env bash
# A scripted pad plays an exhibition on the home team (stick up, the snap button every half second).
# For a while between plays it also presses the instant-replay button: the interactive replay screen
# opens, takes the pad with its replay map (button 1 slows or pauses, button 10 leaves) and shows its
# help overlay in the bottom-left corner until the pad leaves it. The screen's frames, from the first
# one the trace names, show the help's plate and lettering over the replayed field, the same bytes in
# two runs, and writing them changes nothing of the match.
set -u
tolvar=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "$1"; exit 1; }

# Pad button 1 is the snap (action 2) in the match; button 6 (action 7), held from 40 to 90 seconds,
# asks for the instant replay as soon as one is available; the stick is let go meanwhile. In the
# replay screen the held button is the cursor button (action 6 through the replay map), button 0
# plays the recording (action 2) and button 9 (system B) leaves, pressed once when the screen is
# surely up; then the stick is held up again.
script=$work/pad.txt
{
    echo 'device pad "Scripted pad"'
    echo '0 axis 0 y -32768'
    for ((t = 500; t <= 7200000; t += 500)); do
        echo "$t button 0 1 down"
        if ((t == 40000)); then echo "$((t + 50)) button 0 6 down"; echo "$((t + 60)) axis 0 y 0"; fi
        if ((t == 90000)); then echo "$((t + 50)) button 0 6 up"; fi
        if ((t == 92000)); then echo "$((t + 50)) button 0 0 down"; fi
        echo "$((t + 100)) button 0 1 up"
        if ((t == 92000)); then echo "$((t + 150)) button 0 0 up"; fi
        if ((t == 110000)); then echo "$((t + 200)) button 0 9 down"; echo "$((t + 300)) button 0 9 up"; fi
        if ((t == 111000)); then echo "$((t + 200)) axis 0 y -32768"; fi
    done
} >"$script"

# run NAME ARGS...: the whole match in a save folder of its own.
run() {
    local name=$1
    shift
    mkdir -p "$work/save-$name"
    TOLVAR_SAVEDIR="$work/save-$name" timeout 500 "$tolvar" --headless --seed 5 --input "$script" --data "$data" "$@" \
        >"$work/$name.out" 2>"$work/$name.err" || { tail -5 "$work/$name.err"; fail "$name exited with $?"; }
}
run traced --trace "$work/trace"
start=$(grep -m1 ' replay start screen' "$work/trace" | sed 's/.* frame=\([0-9]*\) .*/\1/')
[ -n "$start" ] || fail "the instant-replay button never opened the replay screen"
end=$(awk -v f="$start" '$3 == "replay" && $4 == "end" { split($2, a, "="); if (a[2] >= f) { print a[2]; exit } }' "$work/trace")
[ -n "$end" ] || fail "the replay screen opened at frame $start never closed"
[ $((end - start)) -gt 60 ] || fail "the replay screen closed after $((end - start)) frames"
grep -q '^FINAL ' "$work/traced.out" || fail "the match did not go on to its end after the replay"

# A frame two seconds into the screen (the cursor button still held), twice.
frame=$((start + 60))
for name in a b; do
    mkdir "$work/$name"
    run "$name" --frames "$work/$name" --frame-select "$((start - 1)),$start,$frame" &
done
wait
png=$(printf 'frame-%06d.png' "$frame")
for name in a b; do
    [ -f "$work/$name/$png" ] || fail "$name wrote no $png"
    cmp -s "$work/traced.out" "$work/$name.out" || fail "$name printed another match"
done
cmp -s "$work/a/$png" "$work/b/$png" || fail "$png differs between two runs"

# The help overlay: a dark plate with gold and white lettering in the bottom-left corner, the field
# above it. helpcounts FRAME prints the gold, white, plate and turf pixels and the turf sampled.
helpcounts() {
E2E_DIR="$(dirname "$0")" python3 - "$work/a/$(printf 'frame-%06d.png' "$1")" <<'PY'
import os, sys
sys.path.insert(0, os.environ["E2E_DIR"])
from pngrows import load
w, h, rows = load(sys.argv[1])
s = w // 32
gold = white = dark = turf = 0
for y in range(h - s - 146, h - s):
    for x in range(s, s + 236):
        r, g, b = rows[y][3 * x:3 * x + 3]
        if r > 180 and g > 130 and b < 110: gold += 1
        elif r > 200 and g > 200 and b > 200: white += 1
        elif r < 70 and g < 80 and b < 110: dark += 1
for y in range(h // 4, h // 2):
    for x in range(0, w, 2):
        r, g, b = rows[y][3 * x:3 * x + 3]
        if g > r + 20 and g > b + 20: turf += 1
print(gold, white, dark, turf, (h // 2 - h // 4) * (w // 2))
PY
}
# The frame the trace stamps the screen's start with is its first: the help is up on it, not on the
# frame before.
read -r gold white dark turf sampled <<<"$(helpcounts $start)"
[ "$gold" -gt 150 ] && [ "$white" -gt 150 ] && [ "$dark" -gt 10000 ] ||
    fail "the replay's first frame $start shows $gold gold, $white white and $dark plate pixels"
read -r gold white dark turf sampled <<<"$(helpcounts $((start - 1)))"
[ "$dark" -lt 10000 ] || fail "frame $((start - 1)) before the replay screen shows the help's plate ($dark pixels)"
read -r gold white dark turf sampled <<<"$(helpcounts $frame)"
[ "$gold" -gt 150 ] || fail "frame $frame: only $gold gold pixels in the help overlay"
[ "$white" -gt 150 ] || fail "frame $frame: only $white white pixels in the help overlay"
[ "$dark" -gt 10000 ] || fail "frame $frame: the help's plate covers only $dark pixels"
[ "$turf" -gt $((sampled / 3)) ] || fail "frame $frame: the field shows in only $turf of $sampled pixels above"
echo "replay screen frames $start-$end; frame $frame shows the help ($gold gold, $white white, $dark plate pixels) over the field; same bytes twice; the same match"
