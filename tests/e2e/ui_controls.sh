#!/usr/bin/env bash
# The controls test screen (screenrig --screen controls) driven by tests/e2e/uitest/controls.script:
# the row slider stepped by mouse clicks on + and -, a pad walking the menu past the disabled row,
# cycling options both ways and opening and closing a group, the table scrolled past its fixed
# columns and paged with keys, a row dragged onto another, the free slider dragged and clicked, and
# KADE MORROW typed with a Backspace correction and confirmed. It must exit 0 with those answers, its
# answer frames must show them (the lit row, the thumb, ink in the name field, the second header
# page), and a second run must repeat it byte for byte. A second script edits the name with the pad
# and backs out, giving the old name back.
set -u
source "$(dirname "$0")/common.bash"
rig="$(dirname "$tolvar")/screenrig"
here="$(cd "$(dirname "$0")" && pwd)"
[ -x "$rig" ] || fail "no screenrig beside $tolvar"

pids=()
for run in 1 2; do
    mkdir -p "$dir/frames$run"
    "$rig" --headless --screen controls --data "$data" --seed 1 --input "$here/uitest/controls.script" \
        --frames "$dir/frames$run" >"$dir/out$run.txt" 2>"$dir/err$run.txt" &
    pids+=($!)
done
mkdir -p "$dir/back"
"$rig" --headless --screen controls --data "$data" --seed 1 --input "$here/uitest/controls_back.script" \
    --frames "$dir/back" >"$dir/back.txt" 2>"$dir/backerr.txt"
[ $? -eq 0 ] || { cat "$dir/backerr.txt"; fail "the back-out run failed"; }
for run in 1 2; do
    wait "${pids[$((run - 1))]}" || { cat "$dir/err$run.txt"; fail "run $run failed"; }
done

out="$dir/out1.txt"
for line in "UITEST rowslider 0 volume 6" "UITEST rowslider 0 volume 7" \
    "UITEST menu 30 row 2 SPEED = FAST" "UITEST menu 30 row 2 SPEED = SLOW" "UITEST menu 31 row 3 SIDE = RIGHT" \
    "UITEST menu 30 row 4 PLAY = NO HUDDLE" "UITEST menu 9 group open" "UITEST menu 9 action row 7 AWAY" \
    "UITEST menu 9 group closed" "UITEST menu 23 row 7 EXIT" \
    "UITEST grid 25 top 0 first 3 row 0 column 7" "UITEST grid 38 top 8 first 3 row 8 column 7" \
    "UITEST grid 37 top 4 first 3 row 4 column 7" "UITEST grid 0 drag 5 7 player 6" \
    "UITEST slider 0 level 84 thumb 160" "UITEST slider 0 level 21 thumb 40" \
    "UITEST entry 36 name KADE MORROQ " "UITEST entry 36 name KADE MORRO " "UITEST entry 9 name KADE MORROW" \
    "UITEST menu 9 action EXIT"; do
    grep -qxF "$line" "$out" || { cat "$out"; fail "no answer: $line"; }
done
# The walk past LOCKED: from TEAMS one press reaches EXIT.
grep -A1 -xF "UITEST menu 9 group closed" "$out" | grep -qF "UITEST menu 9 row 5 TEAMS" || fail "no confirm after closing"
grep -qF "LOCKED" "$out" && fail "the disabled row was reached"
grep -qxF "UITEST entry 20 name ROOKIE" "$dir/back.txt" || { cat "$dir/back.txt"; fail "backing out did not give the old name back"; }
grep -qxF "UITEST entry 1 name RONKIE" "$dir/back.txt" || { cat "$dir/back.txt"; fail "the pad did not step the name"; }

# The frame of an answer: the numbered PNG of the first line that matches.
frame() {
    local n
    n=$(grep -nxF "$1" "$out" | head -1 | cut -d: -f1)
    [ -n "$n" ] || fail "no answer $1"
    printf '%s/frames1/answer-%03d.png' "$dir" $((n - 1))
}
open=$(frame "UITEST menu 9 group open")
thumb=$(frame "UITEST slider 0 level 84 thumb 160")
name=$(frame "UITEST entry 9 name KADE MORROW")
first=$(frame "UITEST grid 25 top 0 first 0 row 0 column 1")
paged=$(frame "UITEST grid 37 top 4 first 3 row 4 column 7")
python3 - "$here" "$open" "$thumb" "$name" "$first" "$paged" <<'PY' || fail "the answer frames do not show the answers"
import sys
sys.path.insert(0, sys.argv[1])
from pngrows import load
def px(rows, x, y): return tuple(rows[y][3 * x:3 * x + 3])
_, _, opened = load(sys.argv[2])
# The lit row: TEAMS on window row 0 (y 70..94) amber, HOME below it not.
r, g, b = px(opened, 100, 82)
assert r > 150 and b < 90, ("TEAMS not lit", (r, g, b))
r, g, b = px(opened, 100, 112)
assert not (r > 150 and b < 90), ("HOME lit", (r, g, b))
# The free slider's thumb at x 60 + 160 (12 wide), the track beyond it navy.
_, _, slid = load(sys.argv[3])
r, g, b = px(slid, 226, 388)
assert r > 150 and b < 90, ("no thumb at 226", (r, g, b))
r, g, b = px(slid, 250, 388)
assert b > r, ("no track at 250", (r, g, b))
# Light ink in the name field (40..280 x 290..316).
_, _, named = load(sys.argv[4])
ink = sum(1 for y in range(292, 314) for x in range(44, 276) if min(px(named, x, y)) > 180)
assert ink > 150, ("no name in the field", ink)
# The second header page: the header cells (424..604 x 70..92) differ from the first page's.
_, _, a = load(sys.argv[5]); _, _, c = load(sys.argv[6])
changed = sum(1 for y in range(72, 90) for x in range(424, 604) if px(a, x, y) != px(c, x, y))
assert changed > 100, ("the headers did not change", changed)
PY

cmp -s "$dir/out1.txt" "$dir/out2.txt" || fail "the two runs printed differently"
files=$(cd "$dir/frames1" && ls)
[ -n "$files" ] || fail "no frames written"
[ "$files" = "$(cd "$dir/frames2" && ls)" ] || fail "the runs wrote different frame files"
for f in $files; do
    cmp -s "$dir/frames1/$f" "$dir/frames2/$f" || fail "$f differs between the runs"
done
echo "controls screen answers, frames and repeat ok"
