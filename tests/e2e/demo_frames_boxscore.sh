#!/usr/bin/env bash
# Seeded headless demos (seeds 3 and 11) print the same bytes with and without --frames: drawing the
# reports, the play-calling screens and the penalty panels never reaches the match. Every frame up to
# the last one selected is drawn, so the frames cover the opening drives (the first play-calling
# screens, result boxes and banners) and the rest of the match runs undrawn, as without --frames.
source "$(dirname "$0")/common.bash"

for seed in 3 11; do
    mkdir "$dir/$seed"
    "$tolvar" --headless --demo --seed "$seed" --data "$data" >"$dir/$seed.plain" 2>/dev/null &
    "$tolvar" --headless --demo --seed "$seed" --data "$data" --frames "$dir/$seed" --frame-select 0-1000/250 \
        >"$dir/$seed.frames" 2>/dev/null &
    wait
    grep -q '^FINAL ' "$dir/$seed.plain" || fail "seed $seed: no final score"
    cmp -s "$dir/$seed.plain" "$dir/$seed.frames" ||
        { diff "$dir/$seed.plain" "$dir/$seed.frames" | head; fail "seed $seed: the box score changed with --frames"; }
    n=$(ls "$dir/$seed" | wc -l)
    [ "$n" -eq 5 ] || fail "seed $seed: only $n frames written"
done
echo "seeds 3 and 11: the same box score with and without --frames"
