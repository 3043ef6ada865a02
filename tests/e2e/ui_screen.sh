#!/usr/bin/env bash
# The test screen (screenrig, beside the game) driven by scripted keys and a mouse: Down, Down, Tab,
# Return; the pointer onto OPTIONS, a click and a second click at once; F1 held for a second; Escape.
# It must exit 0 and report, in order, the codes 15 16 1 1 9 19 20 13 (Tab moves the focus inside the
# control manager and reaches the pane as no code), press PLAY (two downs reach QUIT, next control
# wraps to the first), then PRESS OPTIONS and DOUBLE OPTIONS from the mouse; show the three captions
# to text recognition in the first frame after the slide-in, the pointing hand over the highlighted
# OPTIONS button, the help page's keyboard wording while F1 is held and no help box once it is
# released; and repeat itself byte for byte.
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
device mouse "Mouse"
# After the start-up movies (the 2 s studio sting, the 8 s title), the pointer (at the centre, half
# speed) out left of the panel: a small move first, as a mouse idle for seconds has its first motion
# divided by its idle seconds (14 here)
14000 move 1 -14 0
14050 move 1 -520 -200
# Down, Down, Tab, Return, each held a tenth of a second
15000 key 0 208 down
15100 key 0 208 up
15500 key 0 208 down
15600 key 0 208 up
16000 key 0 15 down
16100 key 0 15 up
16500 key 0 28 down
16600 key 0 28 up
# The pointer down onto OPTIONS; a click, and another within the double-click window
17000 move 1 8 0
17050 move 1 518 222
17500 button 1 0 down
17600 button 1 0 up
17700 button 1 0 down
17750 button 1 0 up
# F1 held for a second, then Escape
18500 key 0 59 down
19500 key 0 59 up
20000 key 0 1 down
20100 key 0 1 up
KEYS

# The two runs go side by side (each is one thread), so a loaded machine waits for one run's time.
pids=()
for run in 1 2; do
    mkdir -p "$work/frames$run"
    "$rig" --headless --seed 1 --input "$work/keys.txt" --frames "$work/frames$run" --frame-select 0-/10 \
        --data "$data" --enlarged "$work/enlarged$run.png" --enlarged-help "$work/help$run.png" \
        >"$work/out$run.txt" 2>"$work/err$run.txt" &
    pids+=($!)
done
for run in 1 2; do
    wait "${pids[$((run - 1))]}"
    status=$?
    [ $status -eq 0 ] || { echo "run $run exited with $status"; cat "$work/err$run.txt"; exit 1; }
done
# One thread for the text recognition: its threads only wait for each other on a busy machine.
export OMP_THREAD_LIMIT=1

codes=$(awk '$1 == "CODE" { printf "%s ", $3 }' "$work/out1.txt")
[ "$codes" = "15 16 1 1 9 19 20 13 " ] || { echo "codes: $codes"; cat "$work/out1.txt"; exit 1; }
presses=$(grep -E '^(PRESS|DOUBLE)' "$work/out1.txt" | tr '\n' ,)
[ "$presses" = "PRESS PLAY,PRESS OPTIONS,DOUBLE OPTIONS," ] || { echo "presses: $presses"; exit 1; }

text=$(tesseract "$work/enlarged1.png" stdout 2>/dev/null)
for word in PLAY OPTIONS QUIT; do
    grep -qw "$word" <<<"$text" || { echo "text recognition found no $word in: $text"; exit 1; }
done

[ -f "$work/help1.png" ] || { echo "no frame with the help box"; cat "$work/err1.txt"; exit 1; }
text=$(tesseract "$work/help1.png" stdout 2>/dev/null)
for word in ARROWS HIGHLIGHTED MOUSE; do
    grep -qw "$word" <<<"$text" || { echo "text recognition found no $word in the help box: $text"; exit 1; }
done

# Frames by what they show (640 x 480): the hand over OPTIONS (its white palm where the caption is not), the
# help panel's border while F1 is held and not once it is released.
pixel() { python3 -c 'import sys, zlib, struct
d = open(sys.argv[1], "rb").read(); i = 8; raw = b""
while i < len(d):
    n, t = struct.unpack(">I4s", d[i:i + 8]); c = d[i + 8:i + 8 + n]; i += 12 + n
    if t == b"IHDR": w, h, depth, ct = struct.unpack(">IIBB", c[:10])
    if t == b"IDAT": raw += c
assert ct == 2 and depth == 8
raw = zlib.decompress(raw); bpp = 3; stride = w * bpp; rows = []; prev = bytearray(stride)
for y in range(h):
    f = raw[y * (stride + 1)]; line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for x in range(stride):
        a = line[x - bpp] if x >= bpp else 0; b = prev[x]; c = prev[x - bpp] if x >= bpp else 0
        if f == 1: line[x] = (line[x] + a) & 255
        elif f == 2: line[x] = (line[x] + b) & 255
        elif f == 3: line[x] = (line[x] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line); prev = line
x, y = int(sys.argv[2]), int(sys.argv[3]); print(*rows[y][x * 3:x * 3 + 3])' "$@"; }
hover=$(pixel "$work/frames1/frame-000290.png" 324 264)
[ "$hover" = "248 248 248" ] || { echo "no pointing hand over OPTIONS in frame 290: $hover"; exit 1; }
button=$(pixel "$work/frames1/frame-000290.png" 220 275)
read -r r g b <<<"$button"
[ "$r" -gt 120 ] && [ "$b" -lt 60 ] || { echo "OPTIONS is not highlighted in frame 290: $button"; exit 1; }
border=$(pixel "$work/frames1/frame-000340.png" 61 300)
read -r r g b <<<"$border"
[ "$r" -gt 150 ] && [ "$g" -gt 120 ] || { echo "no help box in frame 340: $border"; exit 1; }
border=$(pixel "$work/frames1/frame-000380.png" 61 300)
[ "$border" = "0 0 0" ] || { echo "the help box stays after F1 is released (frame 380): $border"; exit 1; }

cmp -s "$work/out1.txt" "$work/out2.txt" || { echo "the two runs printed differently"; exit 1; }
cmp -s "$work/help1.png" "$work/help2.png" || { echo "the help frames differ"; exit 1; }
cmp -s "$work/enlarged1.png" "$work/enlarged2.png" || { echo "the enlarged frames differ"; exit 1; }
files=$(cd "$work/frames1" && ls)
[ -n "$files" ] || { echo "no frames written"; exit 1; }
[ "$files" = "$(cd "$work/frames2" && ls)" ] || { echo "the runs wrote different frame files"; exit 1; }
for f in $files; do
    cmp -s "$work/frames1/$f" "$work/frames2/$f" || { echo "$f differs between the runs"; exit 1; }
done
echo "screen codes, keys, mouse, help box, text and repeat ok"
