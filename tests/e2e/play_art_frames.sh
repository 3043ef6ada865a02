#!/usr/bin/env bash
# A scripted pad plays the home team of an exhibition with the play-art option (the settings' coach's
# cam byte) on for the offence. The frame before a snap shows the called play's strips on the turf:
# it differs from the same frame without the option only by the art's colours, it is the same bytes
# in two runs, and the option changes nothing of the match.
set -u
tolvar=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TOLVAR_SAVEDIR=$work/save
mkdir "$TOLVAR_SAVEDIR"
settings="$TOLVAR_SAVEDIR/TLVR2K SETTINGS.STG0"

fail() { echo "$1"; exit 1; }

# A settings file from a first run, then one with the option on (byte 15 of the "USET" block, the
# block's and the image's byte sums kept right).
"$tolvar" --headless --demo --seed 1 --data "$data" >/dev/null 2>&1 || fail "the first run failed"
[ -f "$settings" ] || fail "no settings file"
cp "$settings" "$work/off.stg"
python3 - "$settings" <<'PY' || fail "the settings file has no USET block"
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read()); at = 12
while at + 12 <= len(data):
    tag, size, _ = struct.unpack_from("<4sII", data, at)
    if size < 12: sys.exit(1)
    if tag == b"USET":
        data[at + 12 + 15] = 0xF0
        struct.pack_into("<I", data, at + 8, sum(data[at + 12:at + size]) & 0xFFFFFFFF)
        struct.pack_into("<I", data, 8, sum(data[12:]) & 0xFFFFFFFF)
        open(sys.argv[1], "wb").write(data); sys.exit(0)
    at += size
sys.exit(1)
PY
cp "$settings" "$work/on.stg"

script=$work/pad.txt
{
    echo 'device pad "Scripted pad"'
    echo '0 axis 0 y -32768'
    for ((t = 500; t <= 7200000; t += 500)); do
        echo "$t button 0 1 down"
        echo "$((t + 100)) button 0 1 up"
    done
} >"$script"

# run NAME SETTINGS ARGS...: a whole match from the given settings file, in a save folder of its own.
run() {
    local name=$1 stg=$2
    shift 2
    mkdir -p "$work/save-$name"
    cp "$work/$stg.stg" "$work/save-$name/TLVR2K SETTINGS.STG0"
    TOLVAR_SAVEDIR="$work/save-$name" "$tolvar" --headless --seed 5 --input "$script" --data "$data" "$@" \
        >"$work/$name.out" 2>/dev/null || fail "$name exited with $?"
}
run traced on --trace "$work/trace"
# The first play whose art has quads; the frame before its art is taken down at the snap.
shown=$(grep -m1 -E ' playart side=1 quads=[1-9]' "$work/trace" | sed 's/.* frame=\([0-9]*\) .*/\1/')
[ -n "$shown" ] || fail "the offence's art never showed"
hidden=$(awk -v f="$shown" '$3 == "playart" && $4 == "side=1" && $5 == "hidden" {
    split($2, a, "="); if (a[2] > f) { print a[2]; exit } }' "$work/trace")
[ -n "$hidden" ] || fail "the art shown at frame $shown was never taken down"
frame=$((hidden - 1))
for name in a b; do
    mkdir "$work/$name"
    run "$name" on --frames "$work/$name" --frame-select "$frame" &
done
mkdir "$work/off"
run off off --frames "$work/off" --frame-select "$frame" &
wait
png=$(printf 'frame-%06d.png' "$frame")
for name in a b off; do
    [ -f "$work/$name/$png" ] || fail "$name wrote no $png"
    cmp -s "$work/traced.out" "$work/$name.out" || fail "$name printed another match"
done
cmp -s "$work/a/$png" "$work/b/$png" || fail "$png differs between two runs"

# The pixels the art changes: many, and tinted by the art's colours (half-blended over the scene).
changed=$(E2E_DIR="$(dirname "$0")" python3 - "$work/a/$png" "$work/off/$png" <<'PY'
import os, sys
sys.path.insert(0, os.environ["E2E_DIR"])
from pngrows import load
on, off = load(sys.argv[1])[2], load(sys.argv[2])[2]
changed = tinted = 0
for y in range(len(on)):
    for x in range(0, len(on[y]), 3):
        a, b = on[y][x:x + 3], off[y][x:x + 3]
        if a != b:
            changed += 1
            # Towards red, blue or the receivers' green against the turf beneath.
            if a[0] > b[0] + 20 or a[2] > b[2] + 20 or a[1] > b[1] + 20: tinted += 1
print(changed, tinted)
PY
)
read -r count tinted <<<"$changed"
[ "$count" -gt 300 ] || fail "the art changed only $count pixels of frame $frame"
[ "$tinted" -gt $((count / 2)) ] || fail "of $count changed pixels only $tinted took the art's colours"
echo "play art in frame $frame: $count pixels, $tinted tinted; same bytes twice; the same match without it"
