#!/usr/bin/env bash
# A question over a screen that knows nothing of boxes: the controls test screen's last row asks
# MSGBOX_yesno (tests/e2e/uitest/controls_question.script) and the default is taken. It must exit 0
# with the answer NO; the frame with the box up must show the screen dimmed around the box, the
# default button (NO, the lower one) lit and YES not, and the question's ink in the box.
set -u
source "$(dirname "$0")/common.bash"
rig="$(dirname "$tolvar")/screenrig"
here="$(cd "$(dirname "$0")" && pwd)"
[ -x "$rig" ] || fail "no screenrig beside $tolvar"

"$rig" --headless --screen controls --data "$data" --seed 1 --input "$here/uitest/controls_question.script" \
    --frames "$dir/frames" >"$dir/out.txt" 2>"$dir/err.txt" || { cat "$dir/err.txt"; fail "the run failed"; }
out="$dir/out.txt"
for line in "UITEST menu 23 row 8 QUESTION" "UITEST question 0 box up" "UITEST question 1 NO"; do
    grep -qxF "$line" "$out" || { cat "$out"; fail "no answer: $line"; }
done
frame() {
    local n
    n=$(grep -nxF "$1" "$out" | head -1 | cut -d: -f1)
    printf '%s/frames/answer-%03d.png' "$dir" $((n - 1))
}
before=$(frame "UITEST menu 23 row 8 QUESTION")
asked=$(frame "UITEST question 0 box up")
python3 - "$here" "$before" "$asked" <<'PY' || fail "the box frame does not show the question"
import sys
sys.path.insert(0, sys.argv[1])
from pngrows import load
def px(rows, x, y): return tuple(rows[y][3 * x:3 * x + 3])
_, _, a = load(sys.argv[2]); _, _, b = load(sys.argv[3])
# Outside the box (the menu's SIDE row at 80, 85): the same place, dimmed to about half.
pa, pb = px(a, 80, 85), px(b, 80, 85)
assert sum(pa) > 60 and sum(pb) < 0.75 * sum(pa), ("not dimmed", pa, pb)
# The default button NO (part 24, y 334..358) lit amber, YES (part 23, y 300..324) not.
r, g, bl = px(b, 250, 346)
assert r > 150 and bl < 90, ("NO not lit", (r, g, bl))
r, g, bl = px(b, 250, 312)
assert not (r > 150 and bl < 90), ("YES lit", (r, g, bl))
# The question's light ink on the box's first two lines (y 128..170 around the centre).
ink = sum(1 for y in range(128, 170) for x in range(200, 440) if min(px(b, x, y)) > 180)
assert ink > 150, ("no question text", ink)
PY
echo "question asked over the controls screen and answered NO"
