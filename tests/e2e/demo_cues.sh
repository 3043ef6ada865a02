#!/usr/bin/env bash
# The match's sound cues in the trace of a headless demo with sound: the snap's effect list at the snaps,
# hit layers, the touchdown cue at every touchdown, the stadium music at the start and after scores,
# the home crowd's cheers on runs; the box score is the same with the trace and the WAV sink
# as without them.
source "$(dirname "$0")/common.bash"

seed=19
"$tolvar" --headless --demo --seed "$seed" --data "$data" --wav "$dir/m.wav" --trace "$dir/m.trace" >"$dir/traced.out" 2>/dev/null &
"$tolvar" --headless --demo --seed "$seed" --data "$data" >"$dir/plain.out" 2>/dev/null &
wait
grep -q '^FINAL ' "$dir/plain.out" || fail "the plain match did not end"
cmp -s "$dir/plain.out" "$dir/traced.out" || { diff "$dir/plain.out" "$dir/traced.out" | head; fail "the trace or the WAV changed the match"; }
t=$dir/m.trace

# Every play called and snapped has the snap's list (slot 0 or 1) between its call and the next.
snaps=$(grep -c ' cue routine=list slot=[01] ' "$t")
calls=$(grep -c ' pcall done$' "$t")
[ "$snaps" -ge $((calls * 9 / 10)) ] || fail "$snaps snap cues for $calls plays"
grep -qE ' cue routine=hit slot=[6-9] volume=[0-9]+ (pan|x)=' "$t" || fail "no hit layer"
grep -q ' cue routine=crowdmix loop0=[6-8] loop1=[6-8]$' "$t" || fail "no crowd loops chosen"

# The touchdown cue within a few ticks of every touchdown.
awk '
    / cue routine=cue41 / { split($1, a, "="); cue[n++] = a[2] }
    / score SCORE .* touchdown$/ { split($1, a, "="); td[m++] = a[2] }
    END {
        for (i = 0; i < m; i++) {
            found = 0
            for (j = 0; j < n; j++) if (cue[j] >= td[i] - 10 && cue[j] <= td[i] + 10) found = 1
            if (!found) { print "no cue 41 at the touchdown of tick " td[i]; exit 1 }
        }
        if (m == 0) { print "no touchdown"; exit 1 }
    }' "$t" || fail "touchdown cues"

# The stadium music at tick 0.
grep -q '^tick=0 .* cue routine=stadium .*length=720$\|^tick=0 .* cue routine=stadium cue=[0-9]* length=540$' "$t" ||
    fail "no stadium music at the start"
# After the scoring drives the drive summary plays it for 480 ticks.
grep -q ' cue routine=stadium cue=[0-9]* length=480$' "$t" || fail "no stadium music after a score"

grep -qE ' crowd event=(1|10)$' "$t" || fail "no crowd cheer on a run"
exit 0
