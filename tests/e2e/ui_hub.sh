#!/usr/bin/env bash
# The hub test screen (screenrig --screen hub) driven by tests/e2e/uitest/hub.script with a keyboard,
# two pads and the mouse: ALPHA (pad 1) and BRAVO (pad 4) open on entry and ALPHA has the focus;
# pad 1 moves the focus to the hub, picks pad 3 with right on a one-pad row and opens CHARLIE there
# (bottom left); pad 2 opens the pair row's pane for pads 3+4, whose holders give them up; a
# drop-down row is chosen with the mouse on its pad-2 icon; the quit button answered YES is refused
# once by ALPHA (KEEP OPEN on), which gets the focus, and after KEEP OPEN is off it ends the run. The
# message order is read from the UITEST PANE lines; the frames show the lit pad icon, the panes
# where their pads put them and the unfocused panes dimmed.
set -u
source "$(dirname "$0")/common.bash"
rig="$(dirname "$tolvar")/screenrig"
here="$(cd "$(dirname "$0")" && pwd)"
[ -x "$rig" ] || fail "no screenrig beside $tolvar"

mkdir -p "$dir/frames"
"$rig" --headless --screen hub --data "$data" --seed 1 --input "$here/uitest/hub.script" \
    --frames "$dir/frames" >"$dir/out.txt" 2>"$dir/err.txt" || { cat "$dir/err.txt"; fail "the hub run failed"; }
python3 - "$here" "$dir" <<'PY' || { cat "$dir/out.txt"; fail "the hub run went wrong"; }
import sys
sys.path.insert(0, sys.argv[1])
from pngrows import load
folder = sys.argv[2]
lines = [l.strip() for l in open(folder + "/out.txt") if l.startswith("UITEST ")]
panes = [l[len("UITEST PANE "):] for l in lines if l.startswith("UITEST PANE ") and not l.endswith((" 29 16",))]

def after(start, expected):
    """The expected lines in this order among the pane lines from `start` on; the index after the last."""
    at = start
    for want in expected:
        while at < len(panes) and panes[at] != want:
            at += 1
        assert at < len(panes), ("missing or out of order", want, expected)
        at += 1
    return at

# Entry: the openers, the first-focus pane sliding in, the placements.
at = after(0, ["HUB 44 16", "ALPHA 45 1", "HUB 15 16", "ALPHA 15 1", "ALPHA 16 1", "ALPHA 52 1", "BRAVO 55 8", "HUB 16 16"])
# CHARLIE for pad 3, placed bottom left.
at = after(at, ["CHARLIE 45 4", "CHARLIE 15 4", "CHARLIE 16 4", "CHARLIE 54 4"])
# The pair 3+4: its holders are asked, told and closed, the pair slides in and is placed, they stop.
at = after(at, ["BRAVO 43 8", "CHARLIE 43 4", "BRAVO 46 8", "BRAVO 20 8", "CHARLIE 46 4", "CHARLIE 20 4",
                "PAIR 45 12", "BRAVO 13 16", "CHARLIE 13 16", "PAIR 15 12", "BRAVO 14 16", "CHARLIE 14 16",
                "PAIR 16 12", "PAIR 51 12", "BRAVO -1 16", "CHARLIE -1 16"])
# The drop-down's SOLO for pad 2 (the kind chosen on its icon), top right.
at = after(at, ["SOLO 45 2", "SOLO 53 2"])
# Quit, YES: ALPHA refuses and gets the focus; nothing closes.
refused = after(at, ["ALPHA 41 1", "ALPHA 45 1"])
assert not any(p.endswith(" -1 16") for p in panes[at:refused]), "a pane closed on the refused quit"
assert lines.index("UITEST ALPHA keep OFF") > lines.index("UITEST ALPHA keep ON")
# Quit again, YES: all agree, close, slide out and stop; the hub goes last.
at = after(refused, ["ALPHA 41 1", "SOLO 41 2", "PAIR 41 12", "ALPHA 20 1", "SOLO 20 2", "PAIR 20 12",
                     "ALPHA -1 16", "SOLO -1 16", "PAIR -1 16", "HUB -1 16"])

shots = {}
for l in lines:
    if l.startswith("UITEST SHOT "):
        n, what = l[len("UITEST SHOT "):].split(" ", 1)
        shots.setdefault(what, int(n))

def frame(what):
    _, _, rows = load("%s/frames/shot-%03d.png" % (folder, shots[what]))
    return lambda x, y: tuple(rows[y][3 * x:3 * x + 3])

# Pad 3 chosen on the CHARLIE row: its icon (green) ringed white, pad 2's (red) not.
px = frame("kind 4")
assert min(px(66, 80)) > 200, ("no ring round pad 3's icon", px(66, 80))
r, g, b = px(67, 89)
assert g > 120 and r < 120, ("pad 3's icon is not green", (r, g, b))
assert min(px(46, 80)) < 200, ("pad 2's icon ringed too", px(46, 80))

def body(p, x, y):
    r, g, b = p(x, y)
    return b

# CHARLIE placed bottom left and focused; ALPHA (top left) and BRAVO (bottom right) dimmed; top right
# empty.
px = frame("placed CHARLIE 54")
assert body(px, 200, 380) > 90, ("CHARLIE not bright at the bottom left", px(200, 380))
assert 20 < body(px, 200, 200) < 70, ("ALPHA not dimmed", px(200, 200))
assert 20 < body(px, 440, 380) < 70, ("BRAVO not dimmed", px(440, 380))
assert max(px(440, 200)) < 10, ("something top right", px(440, 200))
# SOLO placed top right and focused, the pair pane at the bottom left dimmed.
px = frame("placed SOLO 53")
assert body(px, 440, 200) > 90, ("SOLO not bright at the top right", px(440, 200))
assert 20 < body(px, 200, 380) < 70, ("the pair pane not dimmed", px(200, 380))
# The drop-down open beside MORE, its first row lit with pad 2's icon ringed.
px = frame("drop open")
r, g, b = px(155, 303)
assert r > 150 and b < 90, ("the drop-down's first row not lit", (r, g, b))
assert min(px(279, 299)) > 200 and min(px(259, 299)) < 200, ("pad 2 is not the one ringed", px(279, 299), px(259, 299))
PY
