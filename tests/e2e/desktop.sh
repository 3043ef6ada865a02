#!/usr/bin/env bash
# The game as `make run` starts it on a desktop (a window, nothing but the data and a trace): the title
# page, then the computer's demo match. Once the trace lists the first snap, screenshots of the window
# show the match (the field's green over most of the lower half, lettering in the score bug, a picture
# that moves); a key press hands over to the player's exhibition (the trace shows a user calling a
# play); Escape ends the program with exit 0 and the settings saved. Needs a display (CI runs it under
# Xvfb) and xdotool for the key presses; skipped (77) without them.
source "$(dirname "$0")/common.bash"
here=$(dirname "$0")
if [ -z "${DISPLAY:-}" ] || ! command -v xdotool >/dev/null; then
    echo "no display or no xdotool: skipped"
    exit 77
fi
export TOLVAR_SAVEDIR=$dir
trace=$dir/trace
"$tolvar" --data "$data" --trace "$trace" >"$dir/out" 2>"$dir/err" &
pid=$!
trap 'kill "$pid" 2>/dev/null; rm -rf "$dir"' EXIT

# Polls (every half second, at most $2 seconds) until the trace has a line matching $1.
waittrace() {
    for ((i = 0; i < $2 * 2; i++)); do
        grep -qE "$1" "$trace" 2>/dev/null && return 0
        kill -0 "$pid" 2>/dev/null || fail "the game ended early: $(tail -5 "$dir/err")"
        sleep 0.5
    done
    fail "no trace line \"$1\" within $2 s: $(tail -3 "$trace" 2>/dev/null)"
}

waittrace ' snap ' 120
window=$(xdotool search --name '^TolvarPC$' | tail -1)
[ -n "$window" ] || fail "no window named TolvarPC"
# The window takes the keyboard, with the pointer over it (no window manager gives it the focus).
xdotool mousemove --window "$window" 320 240
xdotool windowfocus --sync "$window"
# The trace can list the snap before the window shows the match (a loaded machine presents late):
# screenshots are taken every half second, for at most a minute, until one shows the match.
check() {
    python3 - "$here" "$@" <<'EOF'
import sys
sys.path.insert(0, sys.argv[1])
import xshot
w, h, a = xshot.load(sys.argv[2])
assert (w, h) == (640, 480), "window is %dx%d" % (w, h)
def px(p, x, y):
    i = 3 * (y * w + x)
    return p[i], p[i + 1], p[i + 2]
lower = [px(a, x, y) for y in range(h // 2, h, 2) for x in range(0, w, 2)]
green = sum(1 for r, g, b_ in lower if g > r + 20 and g > b_ + 20) / len(lower)
# The score bug: team names, scores and the clock in white or yellow at the top left.
bug = [px(a, x, y) for y in range(10, 60) for x in range(10, 300)]
text = sum(1 for r, g, b_ in bug if r > 180 and g > 160 and (b_ > 180 or b_ < 100))
print("green %.2f of the lower half, %d lettering pixels in the score bug" % (green, text))
assert green > 0.5, "the field's green covers %.2f of the lower half" % green
assert text > 100, "only %d lettering pixels in the score bug" % text
if len(sys.argv) > 3:
    _, _, b = xshot.load(sys.argv[3])
    assert a != b, "two screenshots half a second apart are the same"
EOF
}
shown=
for ((n = 0; n < 120; n++)); do
    python3 "$here/xshot.py" "$window" "$dir/shot.ppm" || fail "no screenshot of the window"
    if last=$(check "$dir/shot.ppm" 2>&1); then
        shown=1
        break
    fi
    sleep 0.5
done
[ -n "$shown" ] || fail "the window does not show the match within a minute: $(echo "$last" | tail -2)"
echo "$last"
sleep 0.5
python3 "$here/xshot.py" "$window" "$dir/shot2.ppm" || fail "no screenshot of the window"
last=$(check "$dir/shot.ppm" "$dir/shot2.ppm" 2>&1) || fail "the window does not show the match: $(echo "$last" | tail -2)"

# Any key ends the demo: the exhibition starts with that keyboard on the home team. The key is held
# a little, as a finger does: the game reads the keys once a frame.
tap() {
    xdotool keydown Return
    sleep 0.3
    xdotool keyup Return
}
tap
# When the toss gives the home team the kickoff, the game waits for the user to kick: the key is
# tapped again every two seconds until the user calls a play.
for ((i = 0; ; i++)); do
    grep -qE ' pcall choosing .*=user' "$trace" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || fail "the game ended early: $(tail -5 "$dir/err")"
    if ((i >= 120)); then
        # What the game was doing: its last events, its threads and CPU time, and the window's picture.
        python3 "$here/xshot.py" "$window" "$dir/stuck.ppm" && check "$dir/stuck.ppm"
        ps -o pid,stat,etime,time,nlwp -p "$pid"
        fail "no play called by the user within 120 s: $(tail -25 "$trace")"
    fi
    sleep 0.7
    if ((i % 3 == 2)); then tap; fi
done
stamp=$dir/beforeescape
touch "$stamp"
sleep 1
xdotool key Escape
for ((i = 0; i < 60; i++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
kill -0 "$pid" 2>/dev/null && fail "the game still runs 30 s after Escape"
wait "$pid"
rc=$?
[ "$rc" -eq 0 ] || fail "Escape ended the game with exit $rc: $(tail -5 "$dir/err")"
settings="$dir/TLVR2K SETTINGS.STG0"
[ "$settings" -nt "$stamp" ] || fail "no settings saved at the exit"
grep -q "running headless" "$dir/err" && fail "the game ran headless"
echo "title, demo on screen at the first snap, a key took over, Escape left with exit 0"
