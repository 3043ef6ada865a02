#!/usr/bin/env bash
# A scripted pad plays a whole arcade exhibition on the home team: it holds the stick up and presses
# the snap button every half second. The run exits 0, prints a box score in which the home team has
# had the ball, and a second run with the same seed and script prints the same text. Every penalty
# panel is decided (the stick up keeps "accept" lit, the snap button confirms), the same in both runs.
set -u
tolvar=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TOLVAR_SAVEDIR=$work

fail() { echo "$1"; exit 1; }

# Pad button 1 is action button 2, the snap in every button layout. Two hours of presses: the match
# ends long before the script does.
script=$work/pad.txt
{
    echo 'device pad "Scripted pad"'
    echo '0 axis 0 y -32768'
    for ((t = 500; t <= 7200000; t += 500)); do
        echo "$t button 0 1 down"
        echo "$((t + 100)) button 0 1 up"
    done
} >"$script"

run() {
    "$tolvar" --headless --seed 5 --input "$script" --data "$data" --trace "$work/trace$1" >"$work/out$1" 2>"$work/err$1"
    rc=$?
    [ "$rc" -eq 0 ] || { cat "$work/err$1"; fail "run $1 exited with $rc"; }
}
run 1
run 2
cmp -s "$work/out1" "$work/out2" || { diff "$work/out1" "$work/out2" | head -20; fail "the same seed and script printed different text"; }
cmp -s "$work/trace1" "$work/trace2" || fail "the same seed and script traced different events"
panels=$(grep -c ' penalty panel ' "$work/trace1")
decided=$(grep -cE ' penalty (accepted|declined)$' "$work/trace1")
[ "$panels" -eq "$decided" ] || fail "$panels penalty panels, $decided decided"

out=$work/out1
grep -q '^END Q4 ' "$out" || fail "no end of the fourth period: $(tail -3 "$out")"
grep -q '^FINAL ' "$out" || fail "no final score"
team=$(grep '^Team ' "$out") || fail "no box score"
# The value of a box-score row for the home team (the second value).
home() { grep "^$1 " "$out" | awk '{print $NF}'; }
possession=$(home "Time of possession")
[ -n "$possession" ] && [ "$possession" != "0:00" ] || fail "the home team never had the ball: $team, $possession"
rushing=$(home "Rushing yards")
passing=$(home "Passing yards")
third=$(home "Third downs")
[ "${third#*/}" -gt 0 ] || fail "the home team played no third down: $third"
[ "$rushing" != 0 ] || [ "$passing" != 0 ] || fail "the home team gained no yards running or passing"
echo "user's exhibition played to its end, home team ($team) ran and passed, $panels penalty panels decided, same text twice"
