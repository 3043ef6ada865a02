#!/usr/bin/env bash
# Seeded headless demos, traced: the first drive summary banner (after the first score, seed 97; a
# touchdown comes in the match), the first penalty box and the first penalty panel (seed 74, both
# in its first minutes). Each seed is chosen for its event's early frame: frames up to it are drawn. Each is drawn
# in a run with --frames that prints the same match as the traced run; the frames show the glass of
# each picture where it stands with lettering on it, and the panel lights "accept" with a gold label
# while the computer has not decided. The banner holds the dead-ball flow its four seconds. A second
# run writing the trace and the sound as well draws the same banner, penalty box and panel. The PNGs are
# kept beside the build (reportframes/) for a person to look at.
set -u
tolvar=$1
data=$2
work=$(mktemp -d)
trap '[ -n "${KEEPWORK:-}" ] || rm -rf "$work"' EXIT
export TOLVAR_SAVEDIR=$work/save
mkdir -p "$TOLVAR_SAVEDIR"

fail() { echo "$1"; exit 1; }

bannerseed=97
penaltyseed=74
for seed in $bannerseed $penaltyseed; do
    "$tolvar" --headless --demo --seed "$seed" --data "$data" --trace "$work/$seed.trace" >"$work/$seed.txt" 2>/dev/null &
done
wait
# The display frame of the first line of a trace matching a pattern.
frameof() { grep -m1 -E "$2" "$work/$1.trace" | sed 's/^tick=[0-9]* frame=\([0-9]*\) .*/\1/'; }
banner=$(frameof $bannerseed ' drive banner ')
box=$(frameof $penaltyseed ' report box team=[01] ".* ON #[0-9]* (OFFENSE|DEFENSE)[ .]')
panel=$(frameof $penaltyseed ' penalty panel ')
[ -n "$banner" ] || fail "seed $bannerseed: no drive banner in the demo"
[ -n "$box" ] || fail "seed $penaltyseed: no penalty box in the demo"
[ -n "$panel" ] || fail "seed $penaltyseed: no penalty panel in the demo"
grep -m1 -E ' score .* touchdown$' "$work/$bannerseed.trace" >/dev/null || fail "seed $bannerseed: no touchdown"
# The banner stays about four seconds, not a tick: it goes after more than 240 ticks.
hidden=$(grep -m1 ' drive hidden after=' "$work/$bannerseed.trace" | sed 's/.*after=\([0-9]*\).*/\1/')
[ -n "$hidden" ] && [ "$hidden" -gt 240 ] && [ "$hidden" -lt 300 ] || fail "the drive banner went after ${hidden:-?} ticks"
# Drawing some three thousand frames takes the sanitizer build longer than a test may run: there the
# traces are checked and the pictures left to the optimised build.
if ldd "$tolvar" 2>/dev/null | grep -q 'libasan'; then
    echo "drive banner at frame $banner (hidden after $hidden ticks), penalty box at $box, panel at $panel; frames left to the optimised build"
    exit 0
fi
# Half a second in: the pictures have been put up and drawn.
png() { printf 'frame-%06d.png' "$1"; }
mkdir "$work/$bannerseed" "$work/$penaltyseed"
"$tolvar" --headless --demo --seed $bannerseed --data "$data" --frames "$work/$bannerseed" \
    --frame-select "$((banner + 30))" >"$work/$bannerseed.frames.txt" 2>/dev/null &
"$tolvar" --headless --demo --seed $penaltyseed --data "$data" --frames "$work/$penaltyseed" \
    --frame-select "$((box + 30)),$((panel + 40))" >"$work/$penaltyseed.frames.txt" 2>/dev/null &
wait
for seed in $bannerseed $penaltyseed; do
    cmp -s "$work/$seed.txt" "$work/$seed.frames.txt" || fail "seed $seed: the box score changed with --frames"
done
names="banner:$bannerseed/$(png $((banner + 30))) box:$penaltyseed/$(png $((box + 30))) panel:$penaltyseed/$(png $((panel + 40)))"
for entry in $names; do
    [ -f "$work/${entry#*:}" ] || fail "no frame ${entry#*:}"
done
# The three pictures again with the trace and the sound written as well: the same bytes, and the
# same matches. (The two seeds run side by side, so the banner's later frames cost no extra time
# beyond the penalty seed's run.)
mkdir -p "$work/again/$bannerseed" "$work/again/$penaltyseed"
"$tolvar" --headless --demo --seed $bannerseed --data "$data" --frames "$work/again/$bannerseed" \
    --frame-select "$((banner + 30))" --trace "$work/again/$bannerseed.trace" \
    --wav "$work/again/$bannerseed.wav" >"$work/again/$bannerseed.txt" 2>/dev/null &
"$tolvar" --headless --demo --seed $penaltyseed --data "$data" --frames "$work/again/$penaltyseed" \
    --frame-select "$((box + 30)),$((panel + 40))" --trace "$work/again/$penaltyseed.trace" \
    --wav "$work/again/$penaltyseed.wav" >"$work/again/$penaltyseed.txt" 2>/dev/null &
wait
for entry in $names; do
    cmp -s "$work/${entry#*:}" "$work/again/${entry#*:}" || fail "the ${entry%%:*} frame differs with --trace and --wav"
done
for seed in $bannerseed $penaltyseed; do
    cmp -s "$work/$seed.txt" "$work/again/$seed.txt" || fail "seed $seed: the box score changed with --trace and --wav"
done

# Each picture's glass (dark blue) covers most of its place, and lettering stands on it.
verdict=$(E2E_DIR="$(dirname "$0")" python3 - "$work" $names <<'PY'
import os, sys
sys.path.insert(0, os.environ["E2E_DIR"])
from pngrows import load
PLACES = {"banner": (100, 290, 540, 465), "box": (175, 420, 465, 465), "panel": (175, 322, 465, 465)}
out = []
for entry in sys.argv[2:]:
    kind, name = entry.split(":")
    rows = load(os.path.join(sys.argv[1], name))[2]
    x0, y0, x1, y1 = PLACES[kind]
    n = glass = bright = 0
    for y in range(y0, y1, 2):
        for x in range(x0, x1, 2):
            r, g, b = rows[y][3 * x:3 * x + 3]; n += 1
            if b > r and b >= g and r < 90 and b < 130: glass += 1
            if min(r, g, b) > 200 or (r > 200 and g > 150 and b < 120): bright += 1
    lit = ""
    if kind == "panel":
        # The label of each row: gold pixels in it.
        def gold(y0):
            return sum(1 for y in range(y0 + 6, y0 + 29) for x in range(192, 268)
                       if rows[y][3 * x] > 180 and rows[y][3 * x + 1] > 130 and rows[y][3 * x + 2] < 100)
        lit = ":%d:%d" % (gold(398), gold(434))
    out.append("%s:%d:%d%s" % (kind, glass * 100 // n, bright, lit))
print(" ".join(out))
PY
)
for entry in $verdict; do
    IFS=: read -r kind glass bright accept decline <<<"$entry"
    [ "$glass" -ge 40 ] || fail "the $kind frame shows little of its glass ($glass%): $verdict"
    [ "$bright" -ge 50 ] || fail "the $kind frame shows no lettering on its glass: $verdict"
    if [ "$kind" = panel ]; then
        [ "$accept" -ge 20 ] && [ "$decline" -eq 0 ] ||
            fail "the panel's lit row is not \"accept\" with a gold label: $verdict"
    fi
done
keep="$(dirname "$data")/reportframes"
mkdir -p "$keep"
for entry in $names; do cp "$work/${entry#*:}" "$keep/demo-${entry%%:*}.png"; done
echo "drive banner (seed $bannerseed) at frame $banner, hidden after $hidden ticks; penalty box and panel (seed $penaltyseed) at $box and $panel; $verdict"
