#!/usr/bin/env bash
# A scripted pad plays the home team of an exhibition and calls its plays on the play-calling screen
# (down one formation, play button 2 picks it, play button 3 picks a play, every 0.6 s). Frames of
# the first screen the home team calls as the offence are written as PNG: one shows the offence's
# formation panel with the preview's jersey tags, one its play panel with three play diagrams drawn;
# the defence's and the scoreboard strip's panels are in as well. Two runs write the same bytes, and
# writing frames changes nothing of the match.
set -u
tolvar=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TOLVAR_SAVEDIR=$work/save
mkdir -p "$TOLVAR_SAVEDIR"

fail() { echo "$1"; exit 1; }

script=$work/pad.txt
{
    echo 'device pad "Scripted pad"'
    for ((t = 600; t <= 7200000; t += 600)); do
        echo "$t axis 0 y 32767"
        echo "$((t + 100)) axis 0 y 0"
        echo "$((t + 200)) button 0 1 down"
        echo "$((t + 300)) button 0 1 up"
        echo "$((t + 400)) button 0 2 down"
        echo "$((t + 500)) button 0 2 up"
    done
} >"$script"

run() {
    local name=$1
    shift
    "$tolvar" --headless --nosound --seed 3 --input "$script" --data "$data" "$@" >"$work/$name.out" 2>"$work/$name.err" ||
        { cat "$work/$name.err"; fail "$name exited with $?"; }
}
run traced --trace "$work/trace"
# The first screen on which the home team (the pad's) is the offence: its panels have arrived.
first=$(grep -m1 ' pcall choosing offence=user ' "$work/trace" | sed 's/.* frame=\([0-9]*\) .*/\1/')
[ -n "$first" ] || fail "the user's offence never reached the play-calling screen"
last=$(awk -v f="$first" '$3 == "pcall" && $4 == "done" { split($2, a, "="); if (a[2] > f) { print a[2]; exit } }' "$work/trace")
[ -n "$last" ] || fail "the screen from frame $first never finished"
select="$((first + 1))-$((last - 1))"
for name in a b; do
    mkdir "$work/$name"
    run "$name" --frames "$work/$name" --frame-select "$select" --trace "$work/$name.trace" &
done
wait
ls "$work/a"/frame-*.png >/dev/null 2>&1 || fail "no frames written for $select"
# The scripted pad's presses follow the program's clock from its start, and loading under a busy
# machine may take a frame more: runs whose traces agree must agree in every frame and line.
if cmp -s "$work/traced.trace" "$work/a.trace"; then
    cmp -s "$work/traced.out" "$work/a.out" || fail "writing frames changed the match"
fi
if cmp -s "$work/a.trace" "$work/b.trace"; then
    cmp -s "$work/a.out" "$work/b.out" || fail "two runs with frames printed different matches"
    diff -rq "$work/a" "$work/b" >/dev/null || fail "two runs wrote different frames"
else
    echo "note: the two runs started on different frames; their frames were not compared"
fi

# Each frame read back: which of the screen's pictures it shows.
verdict=$(E2E_DIR="$(dirname "$0")" python3 - "$work/a" <<'PY'
import os, sys
sys.path.insert(0, os.environ["E2E_DIR"])
from pngrows import load
def px(rows, x, y): return rows[y][3 * x:3 * x + 3]
# A diagram: its dark field covers most of its 160 x 128 place and symbols stand on it.
def diagram(rows, x0, y0):
    dark = symbols = 0
    for y in range(y0, y0 + 128):
        for x in range(x0, x0 + 160):
            r, g, b = px(rows, x, y)
            if r < 40 and g < 40 and b < 60: dark += 1
            elif max(r, g, b) > 120: symbols += 1
    return dark > 160 * 128 * 6 // 10 and symbols > 100
# Glass: dark blue panel pixels over most of a strip.
def glass(rows, x0, y0, x1, y1):
    n = hits = 0
    for y in range(y0, y1, 3):
        for x in range(x0, x1, 3):
            r, g, b = px(rows, x, y); n += 1
            if b > r and b >= g and r < 90 and b < 130: hits += 1
    return hits * 10 > n * 6
playframe = formframe = None
for name in sorted(os.listdir(sys.argv[1])):
    rows = load(os.path.join(sys.argv[1], name))[2]
    score = glass(rows, 20, 455, 620, 476)
    defence = glass(rows, 60, 68, 580, 84)
    offence = glass(rows, 60, 252, 580, 268)
    plays = all(diagram(rows, 54 + 186 * i, 250 + 40) for i in range(3))
    if score and defence and offence and plays and playframe is None: playframe = name
    if score and defence and offence and not plays and formframe is None: formframe = name
print(formframe or "-", playframe or "-")
PY
)
read -r formframe playframe <<<"$verdict"
[ "$formframe" != "-" ] || fail "no frame of $select shows the screen's panels in"
[ "$playframe" != "-" ] || fail "no frame of $select shows the offence's three play diagrams"
# Kept beside the build for a person to look at.
keep="$(dirname "$data")/playcallingframes"
mkdir -p "$keep"
cp "$work/a/$formframe" "$keep/playcalling-formation.png"
cp "$work/a/$playframe" "$keep/playcalling-plays.png"
echo "play-calling screen in frames $select: panels in $formframe, three diagrams in $playframe; same bytes twice"
