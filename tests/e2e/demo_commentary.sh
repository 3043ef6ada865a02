#!/usr/bin/env bash
# The spoken commentary of a headless demo match: the trace carries it for the whole match (down and
# distance before the snaps, play results, scores, period ends) with the clips chosen, the same lines
# for the same seed; the commentary changes nothing the match prints, with or without sound.
source "$(dirname "$0")/common.bash"

run() {
    local name=$1
    shift
    "$tolvar" --headless --demo --data "$data" "$@" >"$dir/$name.out" 2>"$dir/$name.err" || {
        cat "$dir/$name.err"
        fail "$name: tolvar exited with $?"
    }
}
run plain --seed 2 &
run nosound --seed 2 --nosound &
run trace1 --seed 2 --trace "$dir/1.trace" &
run trace2 --seed 2 --trace "$dir/2.trace" &
wait

for name in nosound trace1 trace2; do
    cmp -s "$dir/plain.out" "$dir/$name.out" || { diff "$dir/plain.out" "$dir/$name.out" | head; fail "$name printed another match"; }
done
grep ' speech ' "$dir/1.trace" >"$dir/1.speech"
grep ' speech ' "$dir/2.trace" >"$dir/2.speech"
cmp -s "$dir/1.speech" "$dir/2.speech" || { diff "$dir/1.speech" "$dir/2.speech" | head; fail "the same seed said other things"; }
count() { grep -c -E "$1" "$dir/1.speech"; }
[ "$(count 'event=0\.[0-3] play clips=(9[4-9][0-9]|100[0-5])')" -ge 20 ] || fail "too few down-and-distance calls"
[ "$(count 'event=2\.(2|11|28|29|33|38|3) ')" -ge 5 ] || fail "too few play results"
[ "$(count 'queue [0-9]+ clips=')" -ge 10 ] || fail "nothing was queued"
# The play calls name the kicks: the kickoff's receivers or kickers, the punts and field goals.
[ "$(count 'event=2\.1[56] ')" -ge 1 ] || fail "no kick was called"
# (Field goals are not called; the seed's match scores touchdowns.)
if grep -q '^SCORE ' "$dir/plain.out"; then
    [ "$(count 'event=2\.17 ')" -ge 1 ] || fail "no score was called"
fi
grep -q ' music sequence=48[3-9]' "$dir/1.trace" || fail "no period end was announced"
# Every line names its clips.
if grep -v -E 'event=[0-9]+\.[0-9]+ (play|queue [0-9]+|follow|dropped=[a-z]+) clips=[0-9,]*$' "$dir/1.speech" | head -1 | grep -q .; then
    fail "a speech line without its clips: $(grep -v -E 'clips=' "$dir/1.speech" | head -1)"
fi
exit 0
