#!/usr/bin/env bash
# The players' trace of a seeded headless demo (--trace FILE --trace-players): every live tick has one
# line for each of the 22 players, every scrimmage play a play line after its snap, and the trace
# changes nothing: the box score is the one of the plain run. bench/playtrace.py reads it back into
# designed runs and dropbacks, and with -c the claims on the defenders who stopped the short runs.
source "$(dirname "$0")/common.bash"
export TOLVAR_SAVEDIR=$dir/save
mkdir -p "$TOLVAR_SAVEDIR"

seed=7
"$tolvar" --headless --demo --seed $seed --data "$data" >"$dir/plain.out" 2>/dev/null || fail "the plain demo exited with $?"
"$tolvar" --headless --demo --seed $seed --data "$data" --trace "$dir/t" --trace-players >"$dir/traced.out" 2>/dev/null ||
    fail "the traced demo exited with $?"
cmp -s "$dir/plain.out" "$dir/traced.out" || { diff "$dir/plain.out" "$dir/traced.out" | head; fail "the box score changed with --trace-players"; }

row=' player side=[01] slot=([0-9]|10) fpos=[0-9]+ step=[0-9]+ x=-?[0-9]+ y=-?[0-9]+ vx=-?[0-9]+ vy=-?[0-9]+ facing=[0-9]+ heading=[0-9]+ speed=-?[0-9]+ partner=([01]/([0-9]|10)|-/-) engage=-?[0-9]+ held=-?[0-9]+ knock=-?[0-9]+ action=[0-9]+( lock)?( carrier)?$'
bad=$(grep ' player ' "$dir/t" | grep -vcE "$row")
[ "$bad" -eq 0 ] || { grep ' player ' "$dir/t" | grep -vE "$row" | head -3; fail "$bad player lines out of form"; }
# 22 lines a traced tick, each player once; at most one carrier.
awk '/ player side=/ {
        split($1, t, "="); k = t[2] " " $4 " " $5; if (seen[k]++) { print "twice: " $0; exit 1 }
        n[t[2]]++; if ($0 ~ / carrier$/) c[t[2]]++
    }
    END {
        for (k in n) { ticks++; if (n[k] != 22) { print "tick " k ": " n[k] " players"; exit 1 } if (c[k] > 1) { print "tick " k ": two carriers"; exit 1 } }
        if (ticks < 1000) { print "only " ticks " ticks traced"; exit 1 }
    }' "$dir/t" || fail "the player lines per tick"
snaps=$(grep -cE ' snap down=[1-4] ' "$dir/t")
plays=$(grep -cE ' play flags=0x[0-9a-f]+ hole=[0-9]+ holex=-?[0-9]+ surge=[0-2] call=-?[0-9]+$' "$dir/t")
[ "$snaps" -gt 20 ] && [ "$plays" -ge "$snaps" ] || fail "$snaps scrimmage snaps, $plays play lines"
summary=$(python3 "$(dirname "$0")/../../bench/playtrace.py" "$dir/t") || fail "playtrace.py failed"
echo "$summary"
echo "$summary" | grep -qE '^designed runs [1-9][0-9]*, ' || fail "no designed run read back"
echo "$summary" | grep -qE '^dropbacks [1-9][0-9]*, ' || fail "no dropback read back"
# -c names, for every run short of 2 yards, the defender who stopped it and who claimed him.
short=$(echo "$summary" | sed -nE 's/^designed runs .* under 2 yd ([0-9]+)$/\1/p')
claims=$(python3 "$(dirname "$0")/../../bench/playtrace.py" "$dir/t" -c) || fail "playtrace.py -c failed"
[ "$(echo "$claims" | grep -c '^short run ')" -eq "$short" ] || fail "-c lists not the $short short runs"
bad=$(echo "$claims" | awk '/^short run / { if (n == 1) bad++; n = 1; next } /^  (claimed by|never claimed)/ { n = 0 } END { print bad + n }')
[ "$bad" -eq 0 ] || fail "$bad short runs without their claims"
