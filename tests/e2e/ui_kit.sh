#!/usr/bin/env bash
# The kit test screen (screenrig --screen kit) driven by tests/e2e/uitest/kit.script: the menu panel
# slides in, SPEED is chosen in its value pop-up with the pad and then with the mouse, SIDE toggles,
# each kind of box is answered (OK; YES; NO by default; back cancelled; the third of four buttons by
# the mouse; a message closed by the code after two seconds), KADE MORROW is typed into the name
# prompt and returned, and the screen's own pop-up is closed by its close part. Its frames must show
# the typed name's ink inside the prompt's row. The VOLUME row's slider takes a + by the mouse; the
# list shares the menu's layer and every part of it is drawn, its scroll bar's last arrow too. A second script opens an archive the data folder
# lacks: the retry prompt shows RETRY and CANCEL on screen, RETRY asks again and CANCEL stops the
# program with exit code 1.
set -u
source "$(dirname "$0")/common.bash"
rig="$(dirname "$tolvar")/screenrig"
here="$(cd "$(dirname "$0")" && pwd)"
[ -x "$rig" ] || fail "no screenrig beside $tolvar"

mkdir -p "$dir/missing"
"$rig" --headless --screen kit --data "$data" --seed 1 --input "$here/uitest/kit_missing.script" \
    --frames "$dir/missing" >"$dir/missing.txt" 2>"$dir/missingerr.txt" &
missing=$!
"$rig" --headless --screen kit --data "$data" --seed 1 --input "$here/uitest/kit.script" \
    --frames "$dir/frames" >"$dir/out.txt" 2>"$dir/err.txt" || { cat "$dir/err.txt"; fail "the kit run failed"; }
wait $missing
status=$?
out="$dir/out.txt"
for line in "UITEST kit 16 slid in x 0" "UITEST menu 9 SPEED = FAST" "UITEST menu 9 SPEED = SLOWEST" \
    "UITEST menu 9 SIDE = RIGHT" "UITEST box 0 ok" "UITEST box 0 yes" "UITEST box 1 no" "UITEST box -1 cancelled" \
    "UITEST box 2 four" "UITEST box -1 message closed" "UITEST name 0 KADE MORROW" "UITEST popup 0 closed" \
    "UITEST rowslider 0 volume 6" "UITEST menu 9 EXIT"; do
    grep -qxF "$line" "$out" || { cat "$out"; fail "no answer: $line"; }
done
n=$(grep -nxF "UITEST name 1 typed" "$out" | head -1 | cut -d: -f1)
[ -n "$n" ] || fail "the typed name was never shown"
typed=$(printf '%s/frames/answer-%03d.png' "$dir" $((n - 1)))
python3 - "$here" "$typed" <<'PY' || fail "the prompt's row does not show the typed name"
import sys
sys.path.insert(0, sys.argv[1])
from pngrows import load
def px(rows, x, y): return tuple(rows[y][3 * x:3 * x + 3])
_, _, rows = load(sys.argv[2])
# The field (part 21 of the prompt, 140..320 x 290..314): light ink over the whole name's width.
ink = [x for y in range(292, 312) for x in range(142, 318) if min(px(rows, x, y)) > 180]
assert len(ink) > 150 and max(ink) - min(ink) > 90, ("no name in the row", len(ink))
PY

# The list's picture cells show the pictures loaded in the background: many colours in each cell, not
# the cell's flat slate box.
n=$(grep -nxF "UITEST menu 9 SPEED = FAST" "$out" | head -1 | cut -d: -f1)
listed=$(printf '%s/frames/answer-%03d.png' "$dir" $((n - 1)))
python3 - "$here" "$listed" <<'PY' || fail "the list's picture cells are empty"
import sys
sys.path.insert(0, sys.argv[1])
from pngrows import load
def px(rows, x, y): return tuple(rows[y][3 * x:3 * x + 3])
_, _, rows = load(sys.argv[2])
for row in range(8):
    top = 102 + 24 * row
    colours = {px(rows, x, y) for y in range(top, top + 18) for x in range(345, 368)}
    assert len(colours) > 8, ("picture cell %d: %d colours" % (row, len(colours)))
# The scroll bar's down arrow (582..598 x 244..260), among the list's last primitives: its blue
# face and white chevron over the rail's slate.
face = [px(rows, x, y) for y in range(246, 258) for x in range(584, 596)]
assert sum(1 for r, g, b in face if b > 120) > 60, "no down arrow"
assert sum(1 for c in face if min(c) > 200) > 3, "no chevron on the down arrow"
PY
[ "$status" -eq 1 ] || { cat "$dir/missingerr.txt"; fail "CANCEL did not stop the program with exit code 1 ($status)"; }
grep -q "Unable To Open kitmissing.dat" "$dir/missingerr.txt" || fail "no fatal error for the missing archive"
[ "$(grep -cxF "UITEST box 0 up" "$dir/missing.txt")" -eq 2 ] || { cat "$dir/missing.txt"; fail "RETRY did not ask again"; }
n=$(grep -nxF "UITEST box 0 up" "$dir/missing.txt" | head -1 | cut -d: -f1)
prompt=$(printf '%s/missing/answer-%03d.png' "$dir" $((n - 1)))
python3 - "$here" "$prompt" <<'PY' || fail "the retry prompt is not on screen"
import sys
sys.path.insert(0, sys.argv[1])
from pngrows import load
def px(rows, x, y): return tuple(rows[y][3 * x:3 * x + 3])
_, _, rows = load(sys.argv[2])
# RETRY (the default, part 23 at y 300..324) lit, CANCEL (part 24) not; the message's ink above.
r, g, b = px(rows, 240, 306)
assert r > 150 and b < 90, ("RETRY not lit", (r, g, b))
r, g, b = px(rows, 240, 340)
assert not (r > 150 and b < 90), ("CANCEL lit", (r, g, b))
ink = sum(1 for y in range(128, 150) for x in range(130, 510) if min(px(rows, x, y)) > 180)
assert ink > 200, ("no message", ink)
PY
echo "kit screen answers, the name prompt and the retry prompt ok"
