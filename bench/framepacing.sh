#!/usr/bin/env bash
# The pacing of a windowed match: a seeded demo in the window of a virtual display (Xvfb) for SECONDS
# (default 60) of match, then Escape; prints the spread of the intervals between the frames shown
# (count, mean, standard deviation, median, 95th and 99th percentile, largest; a steady 30 frames a
# second is 33.3 ms each) and the sound underruns (SDL's dummy audio device plays the sound in real time: a gap in the sound is an
# underrun). Not a test: the figures depend on the machine and its load.
# usage: xvfb-run -a bench/framepacing.sh TOLVAR DATA [SECONDS]
set -u
tolvar=$1
data=$2
seconds=${3:-60}
[ -n "${DISPLAY:-}" ] || { echo "needs a display: run under xvfb-run -a"; exit 2; }
command -v xdotool >/dev/null || { echo "needs xdotool"; exit 2; }
dir=$(mktemp -d)
export TOLVAR_SAVEDIR=$dir
SDL_AUDIODRIVER=dummy "$tolvar" --demo --seed 7 --verbose --data "$data" --trace "$dir/trace" >"$dir/out" 2>"$dir/err" &
pid=$!
trap 'kill "$pid" 2>/dev/null; rm -rf "$dir"' EXIT

# The match's first trace line starts the measured time.
for ((i = 0; i < 600; i++)); do
    [ -s "$dir/trace" ] && break
    sleep 0.1
done
[ -s "$dir/trace" ] || { echo "the match did not start"; cat "$dir/err"; exit 1; }
sleep "$seconds"
window=$(xdotool search --name '^TolvarPC$' | tail -1)
xdotool mousemove --window "$window" 320 240
xdotool windowfocus --sync "$window"
xdotool key Escape
wait "$pid"
grep -E '^run: (frame intervals|sound underruns)' "$dir/out"
