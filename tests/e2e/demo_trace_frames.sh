#!/usr/bin/env bash
# The trace of a seeded headless demo: its snaps, passes, tackles, banners and message boxes in order,
# and the frames a viewer would look at, found from it: the last frames before the first scrimmage
# snap and the scoring drive's banner after the first touchdown. A second run writes only those frames
# (and traces the same picture events). The
# frame before the snap is the broadcast view of both teams lined up on the turf; the banner frame shows
# the banner's glass and lettering where its trace line put it up. The sanitizer build checks the
# traces only (drawing three thousand frames takes it too long). The seed scores its first touchdown
# early (frame 2700 or so), which keeps the drawn run short.
source "$(dirname "$0")/common.bash"
export TOLVAR_SAVEDIR=$dir/save
mkdir -p "$TOLVAR_SAVEDIR"

seed=7
"$tolvar" --headless --demo --seed $seed --data "$data" --trace "$dir/plain.trace" >"$dir/plain.out" 2>/dev/null ||
    fail "the traced demo exited with $?"
t=$dir/plain.trace
# The display frame of a trace line: the second stamp.
frameof() { sed 's/^tick=[0-9]* frame=\([0-9]*\) .*/\1/'; }

# Every snap names its down; a scrimmage down its distance; every pass thrown ends before the next snap.
grep -qE ' snap down=[1-4] togo=([0-9]+|-1) side=[01] x=-?[0-9]+ y=-?[0-9]+$' "$t" || fail "no scrimmage snap in the trace"
grep -qE ' snap down=-1 togo=-1 side=[01] ' "$t" || fail "no kickoff in the trace"
awk '
    / snap down=/ { if (open) { print "a pass thrown at frame " open " did not end before the next snap"; exit 1 } }
    / pass thrown / { split($2, f, "="); open = f[2]; thrown++ }
    / pass (caught|incomplete|intercepted) / { if (!open) { print "a pass ended that was not thrown: " $0; exit 1 } open = 0; ended++ }
    END { if (thrown < 5 || thrown != ended) { print thrown " passes thrown, " ended " ended"; exit 1 } }' "$t" ||
    fail "the passes in the trace"
grep -qE ' tackle side=[01] slot=([0-9]|10) ' "$t" || fail "no tackle in the trace"
# Items come down as they went up: each hide names an entry that is shown, with its picture.
awk '
    $0 ~ / (banner|msgbox) show item=/ { split($5, i, "="); split($6, p, "="); shown[i[2]] = p[2] }
    $0 ~ / (banner|msgbox) hide item=/ {
        split($5, i, "="); split($6, p, "=")
        if (shown[i[2]] != p[2]) { print "hid item " i[2] " picture " p[2] " not shown: " $0; exit 1 }
        delete shown[i[2]]
    }' "$t" || fail "the banners in the trace"

# No centre message (its box 344, the half-time box 368) is still up when the ball is snapped: the
# half-time box stayed over the second half's kickoff.
awk '
    function field(name) { match($0, " " name "=[0-9]+"); return substr($0, RSTART + length(name) + 2, RLENGTH - length(name) - 2) }
    / (banner|msgbox) show item=/ { shown[field("item")] = field("picture") }
    / (banner|msgbox) hide item=/ { delete shown[field("item")] }
    / snap down=/ { for (k in shown) if (shown[k] == 344 || shown[k] == 368) { print "picture " shown[k] " up at the snap: " $0; bad = 1 } }
    END { exit bad }' "$t" || fail "a centre message over the play"

# Each period's end message stays up long enough to be read (it came down the next step), and the
# match has its quarters' ends.
awk '
    function field(name) { match($0, " " name "=[0-9]+"); return substr($0, RSTART + length(name) + 2, RLENGTH - length(name) - 2) }
    { split($1, t, "="); tick = t[2] }
    / banner show item=/ && /"\|END OF / { item = field("item"); start = tick; text = $0; n++ }
    / banner hide item=/ && item != "" && field("item") == item {
        if (tick - start < 150) { print "up for " tick - start " ticks: " text; bad = 1 }
        item = ""
    }
    END { if (n < 2) { print n " period end messages"; bad = 1 } exit bad }' "$t" || fail "a period end message too short"
# A touchdown is said on screen: the result box after the scorer's dance names it, before the next
# snap.
awk '
    / score SCORE .* touchdown$/ { pending = $0; n++ }
    pending != "" && / msgbox show item=.*"TOUCHDOWN!/ { pending = "" }
    / snap down=/ && pending != "" { print "no TOUCHDOWN box after " pending; bad = 1; pending = "" }
    END { if (pending != "") { print "no TOUCHDOWN box after " pending; bad = 1 } exit bad }' "$t" || fail "a touchdown not shown"

snap=$(grep -m1 -E ' snap down=[1-4] ' "$t" | frameof)
thrown=$(grep -m1 ' pass thrown ' "$t" | frameof)
ended=$(grep -m1 -E ' pass (caught|incomplete|intercepted) ' "$t" | frameof)
touchdown=$(grep -m1 -E ' score SCORE .* touchdown$' "$t" | frameof)
[ -n "$touchdown" ] || fail "no touchdown in the demo of seed $seed"
# The scoring drive's banner: the first one put up after the touchdown, and its place.
bannerline=$(awk -v td="$touchdown" '{ split($2, f, "=") } f[2] >= td && / drive banner team=/ { print prev; exit } { prev = $0 }' "$t")
echo "$bannerline" | grep -qE ' banner show item=[0-9] picture=[0-9]+ "' || fail "no banner line before the drive banner: $bannerline"
banner=$(echo "$bannerline" | frameof)
[ "$snap" -lt "$thrown" ] && [ "$thrown" -lt "$ended" ] && [ "$ended" -lt "$touchdown" ] && [ "$touchdown" -lt "$banner" ] ||
    fail "out of order: snap $snap, pass $thrown-$ended, touchdown $touchdown, banner $banner"

if ldd "$tolvar" 2>/dev/null | grep -q 'libasan'; then
    echo "snap at frame $snap, pass $thrown-$ended, touchdown $touchdown, banner $banner; frames left to the optimised build"
    exit 0
fi

presnap=$((snap - 6))
shot=$((banner + 30))
mkdir "$dir/frames"
"$tolvar" --headless --demo --seed $seed --data "$data" --trace "$dir/frames.trace" --frames "$dir/frames" \
    --frame-select "$presnap,$shot" >"$dir/frames.out" 2>/dev/null ||
    fail "the demo with frames exited with $?"
cmp -s "$dir/plain.out" "$dir/frames.out" || fail "the box score changed with --frames"
# What the trace says of the picture is the same with frames drawn (sound may differ: what is culled).
sound='^tick=[0-9]+ frame=[0-9]+ (cue|effect|crowd|speech|commentary|music) '
diff <(grep -vE "$sound" "$t") <(grep -vE "$sound" "$dir/frames.trace") >"$dir/diff" ||
    { head "$dir/diff"; fail "the picture's trace changed with --frames"; }
png() { printf '%s/frames/frame-%06d.png' "$dir" "$1"; }
for f in $presnap $shot; do
    [ -f "$(png "$f")" ] || fail "frame $f was not written"
done

verdict=$(E2E_DIR="$(dirname "$0")" python3 - "$(png $presnap)" "$(png $shot)" <<'PY'
import os, sys
sys.path.insert(0, os.environ["E2E_DIR"])
from collections import Counter
from pngrows import load
w, h, rows = load(sys.argv[1])
px = lambda x, y: tuple(rows[y][3 * x:3 * x + 3])
dist = lambda a, b: sum(abs(a[i] - b[i]) for i in range(3))
turf = lambda c: c[1] > c[0] + 20 and c[1] > c[2] + 20
lowerturf = Counter(px(x, y) for y in range(240, h, 2) for x in range(0, w, 2) if turf(px(x, y)))
# The turf's own shades (stripes, light and shadow); a green team's jersey is not one of them.
shades = [c for c, _ in lowerturf.most_common(40)]
# The score bug's swatches carry the teams' colours (side 0 left, side 1 right). One side wears them
# on its jerseys, the other a white jersey with them on its numbers, helmet and trim.
swatches = [px(19, 22), px(119, 22)]
counts, meany = [], []
for c in swatches:
    n = sy = 0
    for y in range(130, h):
        for x in range(w):
            p = px(x, y)
            if dist(p, c) < 60 and min(dist(p, t) for t in shades) >= 40:
                n += 1; sy += y
    counts.append(n); meany.append(sy // n if n else -1)
out = ["turf=%d" % (sum(lowerturf.values()) * 100 // ((h - 240) // 2 * (w // 2))),
       "side0=%d:%d" % (counts[0], meany[0]), "side1=%d:%d" % (counts[1], meany[1])]
# The drive banner: its glass (dark blue) over most of its place, lettering on it.
w, h, rows = load(sys.argv[2])
n = glass = bright = 0
for y in range(290, 465, 2):
    for x in range(100, 540, 2):
        r, g, b = rows[y][3 * x:3 * x + 3]; n += 1
        if b > r and b >= g and r < 90 and b < 130: glass += 1
        if min(r, g, b) > 200 or (r > 200 and g > 150 and b < 120): bright += 1
out.append("glass=%d" % (glass * 100 // n)); out.append("lettering=%d" % bright)
print(" ".join(out))
PY
)
echo "$verdict"
read -r turfshare side0 side1 glass lettering <<<"$verdict"
turfshare=${turfshare#turf=}; glass=${glass#glass=}; lettering=${lettering#lettering=}
IFS=: read -r pixels0 y0 <<<"${side0#side0=}"
IFS=: read -r pixels1 y1 <<<"${side1#side1=}"
[ "$turfshare" -ge 50 ] || fail "frame $presnap: turf covers only $turfshare% of the lower half"
# Both teams lined up: the coloured jerseys on many figures, the white-clad side's colour on its
# numbers and helmets, both in the band of the field where the line of scrimmage is (the sideline
# camera stands downfield of the ball, so the nearer line is the defence's).
jerseys=$((pixels0 > pixels1 ? pixels0 : pixels1)); trim=$((pixels0 > pixels1 ? pixels1 : pixels0))
[ "$jerseys" -ge 1500 ] && [ "$trim" -ge 150 ] || fail "frame $presnap: team colours on $pixels0 and $pixels1 pixels"
for y in $y0 $y1; do
    [ "$y" -ge 150 ] && [ "$y" -le 380 ] || fail "frame $presnap: a team's colours centred on row $y, off the line"
done
[ "$glass" -ge 40 ] && [ "$lettering" -ge 50 ] || fail "frame $shot: the banner shows $glass% glass, $lettering letter pixels"
echo "pre-snap frame $presnap, pass $thrown-$ended, touchdown $touchdown, drive banner $banner ($shot shown)"
