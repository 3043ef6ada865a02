#!/usr/bin/env bash
# A scripted pad plays a whole exhibition on the home team and calls its plays on the play-calling
# screen: every 0.6 s it moves down one formation, picks it with play button 2 (pad button 1) and
# presses play button 3 (pad button 2). The run exits 0 with a box score, and a second run with the
# same seed and script prints the same bytes.
set -u
tolvar=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TOLVAR_SAVEDIR=$work

fail() { echo "$1"; exit 1; }

script=$work/pad.txt
{
    echo 'device pad "Scripted pad"'
    for ((t = 600; t <= 7200000; t += 600)); do
        echo "$t axis 0 y 32767"
        echo "$((t + 100)) axis 0 y 0"
        echo "$((t + 200)) button 0 1 down"
        echo "$((t + 300)) button 0 1 up"
        echo "$((t + 400)) button 0 2 down"
        echo "$((t + 500)) button 0 2 up"
    done
} >"$script"

run() {
    "$tolvar" --headless --nosound --seed 3 --input "$script" --data "$data" >"$work/out$1" 2>"$work/err$1"
    rc=$?
    [ "$rc" -eq 0 ] || { cat "$work/err$1"; fail "run $1 exited with $rc"; }
}
run 1
run 2
cmp -s "$work/out1" "$work/out2" || { diff "$work/out1" "$work/out2" | head -20; fail "the same seed and script printed different bytes"; }

out=$work/out1
grep -q '^FINAL ' "$out" || fail "no final score: $(tail -3 "$out")"
grep -q '^Team ' "$out" || fail "no box score"
grep -q '^Time of possession ' "$out" || fail "no time of possession in the box score"
echo "exhibition with the user's own play calls played to its end, same bytes twice"
