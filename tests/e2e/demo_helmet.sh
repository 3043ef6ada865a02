#!/usr/bin/env bash
# A seeded demo match in which a hard tackle on the opening kickoff return knocks the carrier's helmet
# off by itself: the trace names the launch, and the frames just before it and half a second after it
# (the helmet in the air above the pile, in the carrier's team colours) are kept beside the build
# (demohelmet/) for a person to look at. Drawing them changes nothing of the match.
set -u
tolvar=$1
data=$2
seed=146
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
keep=$(dirname "$data")/demohelmet

fail() { echo "$1"; exit 1; }

run() {
    local name=$1
    shift
    mkdir -p "$work/save-$name"
    TOLVAR_SAVEDIR="$work/save-$name" timeout 500 "$tolvar" --headless --demo --seed "$seed" --data "$data" "$@" \
        >"$work/$name.out" 2>"$work/$name.err" || { tail -5 "$work/$name.err"; fail "$name exited with $?"; }
}
run traced --trace "$work/trace"
grep -q '^FINAL ' "$work/traced.out" || fail "the match did not end"
launch=$(grep -m1 ' helmet launch side=[01] slot=[0-9]*$' "$work/trace" | sed 's/.* frame=\([0-9]*\) .*/\1/')
[ -n "$launch" ] || fail "seed $seed popped no helmet"
[ "$launch" -lt 1000 ] || fail "the helmet flew at frame $launch, not on the opening kickoff"

before=$((launch - 3))
flying=$((launch + 13))
rm -rf "$keep"
mkdir -p "$keep"
run framed --frames "$keep" --frame-select "$before,$flying"
cmp -s "$work/traced.out" "$work/framed.out" || fail "drawing the frames changed the match"
for frame in "$before" "$flying"; do
    [ -s "$(printf '%s/frame-%06d.png' "$keep" "$frame")" ] || fail "no frame $frame"
done
exit 0
