#!/usr/bin/env bash
# The dressing test screen (screenrig --screen dressing) driven by tests/e2e/uitest/dressing.script:
# the HUB pane (background 11: one of the four random sets) and the NIGHT pane (background 19) show
# the eight background tiles with fading overlays and the news ticker scrolling its texts; the PLAIN
# pane's one-picture background ends the ticker. Frames: every tile painted, ticker ink in its window.
# The LOGOS pane opens the team-logo list with the mouse and drops two logos onto two targets; the
# DIAL pane drags speaker 1's handle to straight below the dial's centre.
set -u
source "$(dirname "$0")/common.bash"
rig="$(dirname "$tolvar")/screenrig"
here="$(cd "$(dirname "$0")" && pwd)"
[ -x "$rig" ] || fail "no screenrig beside $tolvar"

mkdir -p "$dir/frames"
"$rig" --headless --screen dressing --data "$data" --seed 1 --input "$here/uitest/dressing.script" \
    --frames "$dir/frames" >"$dir/out.txt" 2>"$dir/err.txt" || { cat "$dir/err.txt"; fail "the dressing run failed"; }
out="$dir/out.txt"
grep -qE "^UITEST DRESSING HUB background 11 row [0-3] ticker 0$" "$out" || { cat "$out"; fail "HUB: no random background or ticker"; }
grep -qxF "UITEST DRESSING NIGHT background 19 row 1 ticker 0" "$out" || { cat "$out"; fail "NIGHT: not the second set"; }
grep -qxF "UITEST DRESSING PLAIN background 528 row -1 ticker 5" "$out" || { cat "$out"; fail "PLAIN: the ticker did not end"; }
python3 - "$here" "$dir" <<'PY' || { cat "$out"; fail "the dressing frames are wrong"; }
import re, sys
sys.path.insert(0, sys.argv[1])
from pngrows import load
d = sys.argv[2]
shots = {}
for line in open(d + "/out.txt"):
    m = re.match(r"UITEST SHOT (\d+) (\w+) (\w+) lead (-?\d+) alpha (-?\d+) (-?\d+) (-?\d+) list (-?\d+) portraits (-?\d+)$", line.strip())
    if m:
        shots[(m.group(2), m.group(3))] = (int(m.group(1)), int(m.group(4)), [int(m.group(k)) for k in (5, 6, 7)], int(m.group(8)), int(m.group(9)))
def px(rows, x, y): return tuple(rows[y][3 * x:3 * x + 3])
for pane in ("HUB", "NIGHT"):
    first, later = shots[(pane, "first")], shots[(pane, "later")]
    # The ticker advanced between the two shots; the second overlay faded in further.
    assert later[1] < first[1], (pane, "ticker still", first[1], later[1])
    assert later[2][1] > first[2][1] >= 0, (pane, "overlay not fading in", first[2], later[2])
    _, _, rows = load("%s/frames/shot-%03d.png" % (d, later[0]))
    # Each tile painted: many colours, nothing magenta.
    for t in range(8):
        x0, y0 = 160 * (t % 4), 240 * (t // 4)
        colours = {px(rows, x, y) for y in range(y0 + 20, y0 + 220, 7) for x in range(x0 + 10, x0 + 150, 7)}
        assert len(colours) > 12, (pane, "tile", t, len(colours))
        magenta = sum(1 for c in colours if c[0] > 200 and c[2] > 200 and c[1] < 60)
        assert magenta == 0, (pane, "magenta in tile", t)
    # The ticker's grey ink inside its window (x 203..640, y 10..26).
    ink = sum(1 for y in range(10, 27) for x in range(206, 636) if min(px(rows, x, y)) > 110)
    assert ink > 40, (pane, "no ticker text", ink)
# The logo list out: 31 shields of many colours in its cells, none magenta.
shot = shots[("LOGOS", "first")]
assert shot[3] == 1, ("the list is not out", shot)
_, _, rows = load("%s/frames/shot-%03d.png" % (d, shot[0]))
colours = {px(rows, x, y) for y in range(158, 350, 3) for x in range(126, 530, 3)}
assert len(colours) > 60, ("logo list", len(colours))
assert not any(c[0] > 200 and c[2] > 200 and c[1] < 60 for c in colours), "magenta in the logo list"
# The portrait row below it: four portraits loaded in the background and drawn.
shot = shots[("LOGOS", "later")]
assert shot[4] == 4, ("portraits not loaded", shot)
_, _, rows = load("%s/frames/shot-%03d.png" % (d, shot[0]))
for i in range(4):
    faces = {px(rows, x, y) for y in range(382, 440, 2) for x in range(26 + 96 * i, 80 + 96 * i, 2)}
    assert len(faces) > 20, ("portrait", i, len(faces))
# The dial: its four gold handles on the circle (speaker 2's at 512, down and right of the centre).
shot = shots[("DIAL", "first")]
_, _, rows = load("%s/frames/shot-%03d.png" % (d, shot[0]))
c = px(rows, 398, 314)
assert c[0] > 180 and c[1] > 120 and c[2] < 120, ("speaker 2's handle", c)
PY
grep -qxF "UITEST DROP TARGET ONE team 3" "$out" || { cat "$out"; fail "logo 3 not dropped on the first target"; }
grep -qxF "UITEST DROP TARGET TWO team 10" "$out" || { cat "$out"; fail "logo 10 not dropped on the second target"; }
grep -qE "^UITEST PORTRAITS 5 6 7 8$" "$out" || { cat "$out"; fail "the portrait row did not step to the next players"; }
grep -qxF "UITEST SPEAKER 1 angle 16384" "$out" || { cat "$out"; fail "the dial did not place speaker 1 below the centre"; }
echo "dressing screen backgrounds, overlays and ticker ok"
