#!/usr/bin/env bash
# A scripted pad plays the home team of a traditional-style exhibition (--traditional), which tosses
# the coin before the kickoff. When the toss asks the user's side, the user moves the choice to the
# right and confirms it. The trace shows the user's call or choice and the hand-over; the same seed
# and script trace the same toss twice and print the same match; the drawn frames show the panel's
# lettering over the field and the coin in the air (written to build/testoutput/cointoss-user-*.png).
set -u
tolvar=$1
data=$2
work=$(mktemp -d)
trap '[ -n "${KEEPWORK:-}" ] || rm -rf "$work"' EXIT
export TOLVAR_SAVEDIR=$work/save
mkdir "$TOLVAR_SAVEDIR"
keep=$(dirname "$data")/testoutput

fail() { echo "$1"; exit 1; }

# Pad button 1 is action button 2, the toss's confirm and the snap; the stick right moves the toss's
# choice right. For the first 150 s of script time (the loading screens and the intro take about a
# minute of it, the toss ends well before 150 s) the stick is pushed every 200 ms and the button
# pressed every 4 s, so a choice the toss waits for is moved to its right end before it is confirmed;
# then the pad plays on as in the user's exhibition (stick up, snap every half second) to the end.
script=$work/pad.txt
{
    echo 'device pad "Scripted pad"'
    for ((t = 1000; t < 150000; t += 200)); do
        echo "$t axis 0 x 32767"
        echo "$((t + 100)) axis 0 x 0"
        if ((t % 4000 == 0)); then
            echo "$((t + 150)) button 0 1 down"
            echo "$((t + 190)) button 0 1 up"
        fi
    done
    echo "150000 axis 0 y -32768"
    for ((t = 150500; t <= 7200000; t += 500)); do
        echo "$t button 0 1 down"
        echo "$((t + 100)) button 0 1 up"
    done
} >"$script"

# run NAME ARGS...: the whole match, traced.
run() {
    local name=$1
    shift
    "$tolvar" --headless --traditional --seed 4 --input "$script" --data "$data" --trace "$work/$name.trace" "$@" \
        >"$work/$name.out" 2>"$work/$name.err" || { tail -5 "$work/$name.err"; fail "$name exited with $?"; }
}
run one
trace=$work/one.trace
grep -q ' cointoss enter ' "$trace" || fail "the exhibition never entered the coin toss"
# The toss lines, without their stamps.
toss() { grep ' cointoss ' "$1" | sed 's/^.* cointoss /cointoss /'; }
toss "$trace" >"$work/one.toss"
grep -qE '^cointoss (call|choose) ".*" by=user controller=0$' "$work/one.toss" ||
    { cat "$work/one.toss"; fail "the user neither called nor chose"; }
# Every user choice is right of the one first lit: TAILS, KICK or "DEFEND >>".
if grep -E 'by=user' "$work/one.toss" | grep -vqE '"(TAILS|KICK|DEFEND >>)"'; then
    cat "$work/one.toss"
    fail "a user choice is not the one the stick moved to"
fi
grep -qE '^cointoss result (heads|tails) won=[01]$' "$work/one.toss" || fail "no toss result"
grep -qE '^cointoss handover kick=[01] defend=(left|right)$' "$work/one.toss" || fail "no hand-over"
grep -q '^FINAL ' "$work/one.out" || fail "the match did not reach its end: $(tail -2 "$work/one.out")"

# The frames of the toss, drawn in a second run: the panel with the call, the coin in the middle of
# its flight, and the panel with the winner's choice.
frameof() { grep -m1 " cointoss $1" "$trace" | sed 's/.* frame=\([0-9]*\) .*/\1/'; }
enter=$(frameof enter)
call=$(frameof call)
result=$(frameof result)
landed=$(frameof landed)
chose=$(frameof choose)
[ -n "$enter" ] && [ -n "$call" ] && [ -n "$result" ] && [ -n "$landed" ] && [ -n "$chose" ] ||
    fail "toss events missing from the trace: $(cat "$work/one.toss")"
panel=$((call - 3))
flight=$(((result + landed) / 2))
choice=$((chose - 3))
[ "$panel" -gt $((enter + 25)) ] || fail "the call came before the panel was in place ($enter, $call)"
mkdir "$work/frames"
run drawn --frames "$work/frames" --frame-select "$panel,$flight,$choice" &
drawn=$!
run two &
two=$!
wait "$drawn" || exit 1
wait "$two" || exit 1
cmp -s "$work/one.out" "$work/drawn.out" || fail "drawing the frames changed the match"
toss "$work/drawn.trace" | cmp -s - "$work/one.toss" || fail "drawing the frames changed the toss"
cmp -s "$work/one.out" "$work/two.out" || fail "the same seed and script printed another match"
toss "$work/two.trace" | cmp -s - "$work/one.toss" || fail "the same seed and script tossed differently"

mkdir -p "$keep"
for pair in "call:$panel" "coin:$flight" "choose:$choice"; do
    png=$(printf '%s/frames/frame-%06d.png' "$work" "${pair#*:}")
    [ -f "$png" ] || fail "no frame ${pair#*:} written"
    cp "$png" "$keep/cointoss-user-${pair%%:*}.png"
done

# The pictures: the panel (navy, gold rim) with gold and white lettering in both panel frames; in the
# call frame the lit middle button; in the flight frame no option buttons (hidden while the coin
# flies) and a different picture from the call frame above the panel, where the coin flies.
E2E_DIR="$(dirname "$0")" python3 - "$keep" <<'PY' || fail "the toss frames do not show what they should"
import os, sys
sys.path.insert(0, os.environ["E2E_DIR"])
from pngrows import load as loadpng
def load(path): return loadpng(path)[2]
def count(rows, x0, y0, x1, y1, test):
    return sum(test(rows[y][3 * x], rows[y][3 * x + 1], rows[y][3 * x + 2]) for y in range(y0, y1) for x in range(x0, x1))
gold = lambda r, g, b: r > 200 and g > 150 and b < 120
white = lambda r, g, b: r > 200 and g > 200 and b > 200
navy = lambda r, g, b: b > r + 10 and b > g and r < 60
folder = sys.argv[1]
call, coin, choose = (load(f"{folder}/cointoss-user-{n}.png") for n in ("call", "coin", "choose"))
ok = True
def check(what, value, least):
    global ok
    if value < least: print(f"{what}: {value} (wanted at least {least})"); ok = False
for name, rows in (("call", call), ("choose", choose)):
    check(f"{name}: navy panel", count(rows, 120, 300, 520, 460, navy), 20000)
    check(f"{name}: gold team name", count(rows, 120, 312, 520, 340, gold), 40)
    check(f"{name}: white prompt", count(rows, 120, 340, 520, 368, white), 40)
check("call: lit middle button", count(call, 250, 410, 370, 442, gold), 400)
lit = count(coin, 250, 410, 370, 442, gold)
if lit > 100: print(f"flight: the option buttons still show ({lit} gold pixels)"); ok = False
changed = sum(1 for y in range(0, 300, 2) for x in range(0, 640, 2) if call[y][3 * x:3 * x + 3] != coin[y][3 * x:3 * x + 3])
check("flight: the scene above the panel changed", changed, 50)
sys.exit(0 if ok else 1)
PY
echo "user called or chose in the coin toss ($(grep -c 'by=user' "$work/one.toss") user choices), same toss three times, frames $panel, $flight, $choice written"
