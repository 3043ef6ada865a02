#!/usr/bin/env bash
# The practice test screen (screenrig --screen practice) driven by tests/e2e/uitest/practice.script:
# a real match in the play editor's practice, the formation picked on the play-calling screen, the
# play adjustment panel opened between plays on the quarterback with the edited play's choice and
# the script his next snap runs; pad presses step it to the previous player (slot 10, a button the
# panel does not mask), then to the next players (slots 0 and 1, a masked button) and the stick
# (masked) gives slot 1 his next alternative; each choice and script is printed. Then, as the play
# editor's menu does to run the edited play, the panel closes and the editor state becomes 2 with
# play info on: the team banner names the user's team and the edited play, and at the snap slot 1
# runs his changed script. Frames: the panel drawn over the field, its texts following the player;
# the banner.
set -u
source "$(dirname "$0")/common.bash"
rig="$(dirname "$tolvar")/screenrig"
here="$(cd "$(dirname "$0")" && pwd)"
[ -x "$rig" ] || fail "no screenrig beside $tolvar"

mkdir -p "$dir/frames"
"$rig" --headless --screen practice --data "$data" --seed 1 --input "$here/uitest/practice.script" \
    --frames "$dir/frames" --choice 40 >"$dir/out.txt" 2>"$dir/err.txt" || { cat "$dir/err.txt"; fail "the practice run failed"; }
out="$dir/out.txt"
grep -qxF "PRACTICE PANEL open" "$out" || { cat "$out"; fail "the panel never opened"; }
grep -qxF 'PRACTICE CHOICE 0 TYPE "DROP BACK" "3 STEP" 1.' "$out" || { cat "$out"; fail "the quarterback's choice is not shown"; }
grep -qE "^PRACTICE SCRIPT 0 10:12,64,0 19:0,0,0$" "$out" || { cat "$out"; fail "the quarterback's script is not the three-step drop"; }
grep -qxF 'PRACTICE CHOICE 10 TYPE "PASS BLOCK" "PASS BLOCK" 1.' "$out" || { cat "$out"; fail "the pad did not step to slot 10"; }
grep -qxF "PRACTICE SCRIPT 10 27:0,0,0" "$out" || { cat "$out"; fail "slot 10's script is not the pass block"; }
grep -qxF 'PRACTICE CHOICE 1 TYPE "PASS BLOCK" "PASS BLOCK" 1.' "$out" || { cat "$out"; fail "the masked pad button did not step to slot 1"; }
grep -qxF 'PRACTICE CHOICE 1 TYPE "RELEASE" "FLAT" 1.' "$out" || { cat "$out"; fail "the stick did not change slot 1's alternative"; }
grep -qxF "PRACTICE SCRIPT 1 10:31,14,0 10:12,16,0" "$out" || { cat "$out"; fail "slot 1's script is not the flat release"; }
grep -qxF 'PRACTICE RUN "RIG SET"' "$out" || { cat "$out"; fail "the edited play was not run"; }
# Slot 1 blocked (27) before the change: at the snap his queue holds the release's first command.
grep -qxF "PRACTICE SNAP 1 10:31,14,0 10:12,16,0 step 10" "$out" || { cat "$out"; fail "the snap did not run slot 1's changed script"; }
grep -qE '^PRACTICE BANNER "[A-Za-z]+" "" "RIG SET" ""$' "$out" || { cat "$out"; fail "no banner with the team and the edited play"; }
grep -qxF "PRACTICE SHOT 2 banner" "$out" || { cat "$out"; fail "no frame of the banner"; }
python3 - "$here" "$dir" <<'PY' || { cat "$out"; fail "the practice frames are wrong"; }
import sys
sys.path.insert(0, sys.argv[1])
from pngrows import load
d = sys.argv[2]
def px(rows, x, y): return tuple(rows[y][3 * x:3 * x + 3])
_, _, first = load(d + "/frames/shot-000.png")
_, _, later = load(d + "/frames/shot-001.png")
# The panel at the bottom (its frame from y 344), the field above it with many colours.
field = {px(first, x, y) for y in range(120, 300, 6) for x in range(20, 620, 6)}
assert len(field) > 40, ("no field drawn", len(field))
panel = [px(first, x, 360) for x in range(40, 600, 4)]
assert sum(1 for c in panel if c[2] > c[0] + 20) > 60, "no panel tabs"
# The player line and the choice changed between the two shots.
changed = sum(1 for y in range(388, 460) for x in range(60, 580) if px(first, x, y) != px(later, x, y))
assert changed > 300, ("the panel's texts did not change", changed)
# The banner: a dark box with a yellow frame (x 20..619 from y 72) holding the team and play texts.
_, _, banner = load(d + "/frames/shot-002.png")
def yellow(c): return c[0] > 180 and 140 < c[1] < 220 and c[2] < 90
edges = sum(1 for y in range(75, 116) for x in (20, 619) if yellow(px(banner, x, y)))
assert edges > 70, ("no banner frame", edges)
inside = [px(banner, x, y) for y in range(76, 116, 2) for x in range(30, 610, 4)]
dark = sum(1 for c in inside if sum(c) < 240)
bright = sum(1 for c in inside if sum(c) > 450)
assert dark > 0.8 * len(inside) and bright > 20, ("no banner texts on a dark box", dark, bright, len(inside))
PY
echo "practice panel opened in the match and followed the pad buttons and stick; the snap ran the changed script; the banner named the team and the edited play"
