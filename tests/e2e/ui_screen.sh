#!/usr/bin/env bash
# The test screen (screenrig, beside the game) driven by scripted keys: Down, Down, Tab, Return,
# Escape. It must exit 0 and report, in order, the codes 15 16 1 1 9 20 13 (Tab moves the focus inside
# the control manager and reaches the pane as no code), press PLAY (two downs reach QUIT, next control
# wraps to the first), show the three captions to text recognition in the first frame after the
# slide-in, and repeat itself byte for byte.
set -u
tolvar=$1
data=$2
rig="$(dirname "$tolvar")/screenrig"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -x "$rig" ] || { echo "no screenrig beside $tolvar"; exit 1; }
command -v tesseract >/dev/null || { echo "tesseract is missing (Debian's tesseract-ocr; make deps installs it)"; exit 1; }

cat >"$work/keys.txt" <<'KEYS'
device keyboard "Keyboard"
# Down, Down, Tab, Return, Escape, each held a tenth of a second, after the start-up clips
15000 key 0 208 down
15100 key 0 208 up
15500 key 0 208 down
15600 key 0 208 up
16000 key 0 15 down
16100 key 0 15 up
16500 key 0 28 down
16600 key 0 28 up
17000 key 0 1 down
17100 key 0 1 up
KEYS

for run in 1 2; do
    mkdir -p "$work/frames$run"
    "$rig" --headless --seed 1 --input "$work/keys.txt" --frames "$work/frames$run" --frame-select 0-/20 \
        --data "$data" --enlarged "$work/enlarged$run.png" >"$work/out$run.txt" 2>"$work/err$run.txt"
    status=$?
    [ $status -eq 0 ] || { echo "run $run exited with $status"; cat "$work/err$run.txt"; exit 1; }
done

codes=$(awk '$1 == "CODE" { printf "%s ", $3 }' "$work/out1.txt")
[ "$codes" = "15 16 1 1 9 20 13 " ] || { echo "codes: $codes"; cat "$work/out1.txt"; exit 1; }
presses=$(grep '^PRESS' "$work/out1.txt")
[ "$presses" = "PRESS PLAY" ] || { echo "presses: $presses"; exit 1; }

text=$(tesseract "$work/enlarged1.png" stdout 2>/dev/null)
for word in PLAY OPTIONS QUIT; do
    grep -qw "$word" <<<"$text" || { echo "text recognition found no $word in: $text"; exit 1; }
done

cmp -s "$work/out1.txt" "$work/out2.txt" || { echo "the two runs printed differently"; exit 1; }
cmp -s "$work/enlarged1.png" "$work/enlarged2.png" || { echo "the enlarged frames differ"; exit 1; }
files=$(cd "$work/frames1" && ls)
[ -n "$files" ] || { echo "no frames written"; exit 1; }
[ "$files" = "$(cd "$work/frames2" && ls)" ] || { echo "the runs wrote different frame files"; exit 1; }
for f in $files; do
    cmp -s "$work/frames1/$f" "$work/frames2/$f" || { echo "$f differs between the runs"; exit 1; }
done
echo "screen codes, press, text and repeat ok"
