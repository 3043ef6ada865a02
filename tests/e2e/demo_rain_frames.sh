#!/usr/bin/env bash
# A seeded headless demo in falling rain (seed 8) plays the same match with and without --frames: the
# rain drawn over the first 3000 frames draws its own random stream, never the match's streams, so the
# players choose the same animations. Compared: the box score and the trace's match lines (snaps,
# passes, tackles, celebrations and dances by code, substitutions), the display frame stamps left out.
source "$(dirname "$0")/common.bash"

seed=8
"$tolvar" --headless --demo --seed $seed --data "$data" --trace "$dir/plain.trace" >"$dir/plain.out" 2>/dev/null &
"$tolvar" --headless --demo --seed $seed --data "$data" --trace "$dir/frames.trace" --frames "$dir/f" \
    --frame-select 0-3000/1000 >"$dir/frames.out" 2>/dev/null &
wait
grep -q '^FINAL ' "$dir/plain.out" || fail "no final score"
grep -qE '^tick=0 frame=[0-9]+ weather kind=1 falling=1 ' "$dir/plain.trace" ||
    fail "seed $seed no longer plays in falling rain: $(grep -m1 ' weather ' "$dir/plain.trace")"
[ "$(ls "$dir/f" | wc -l)" -eq 4 ] || fail "the frames were not drawn"
cmp -s "$dir/plain.out" "$dir/frames.out" ||
    { diff "$dir/plain.out" "$dir/frames.out" | head; fail "the box score changed with --frames in rain"; }
matchlines() {
    sed 's/^tick=\([0-9]*\) frame=[0-9]* /\1 /' "$1" |
        grep -E '^[0-9]+ (snap|pass|tackle|celebrate|dance|substitute|play|pylon|helmet) '
}
matchlines "$dir/plain.trace" >"$dir/plain.match"
matchlines "$dir/frames.trace" >"$dir/frames.match"
grep -q ' celebrate ' "$dir/plain.match" || fail "nobody celebrated: nothing chosen to compare"
cmp -s "$dir/plain.match" "$dir/frames.match" ||
    { diff "$dir/plain.match" "$dir/frames.match" | head; fail "the match went otherwise with the rain drawn"; }
echo "seed $seed in rain: the same box score and $(wc -l <"$dir/plain.match") match lines with and without --frames"
