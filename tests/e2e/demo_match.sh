#!/usr/bin/env bash
# Headless demo matches play four periods and end with their box score; a seed repeats its match
# byte for byte and other seeds play other matches; over a few seeds the box scores show the whole
# game (first downs, punts, kicks, returns, turnovers, scores by both sides); a key press from a
# script ends the demo. No pool of the picture runs out over a whole match: the debug print shows
# no full table of graphic objects and no exhausted object lists.
source "$(dirname "$0")/common.bash"

seeds="1 2 3 4 5 6 7 8 9 10 11 12"
for seed in $seeds; do
    "$tolvar" --headless --demo --seed "$seed" --data "$data" --verbose >"$dir/$seed.out" 2>"$dir/$seed.err" &
done
"$tolvar" --headless --demo --seed 1 --data "$data" >"$dir/again.out" 2>/dev/null &
wait
# The verbose runs' own lines on standard output ("start: ...", "run: ...") are left out.
for seed in $seeds; do
    grep -vE '^[a-z]+: ' "$dir/$seed.out" >"$dir/$seed.box"
    mv "$dir/$seed.box" "$dir/$seed.out"
done

for seed in $seeds; do
    out="$dir/$seed.out"
    [ -s "$out" ] || { cat "$dir/$seed.err"; fail "seed $seed printed nothing"; }
    grep -q '^END Q4 ' "$out" || { cat "$out"; fail "seed $seed: no end of the fourth period"; }
    last=$(tail -n 1 "$out")
    [[ "$last" =~ ^FINAL\ .+\ [0-9]+,\ .+\ [0-9]+$ ]] || fail "seed $seed: last line is '$last'"
    for label in 'Team' 'First downs' 'Rushing yards' 'Passing yards' 'Total yards' 'Sacks' 'Turnovers' \
                 'Punts' 'Field goals' 'Extra points' 'Third downs' 'Kick returns' 'Penalties' \
                 'Time of possession'; do
        grep -q "^$label " "$out" || fail "seed $seed: no '$label' row"
    done
    [ "$(grep -c '^Leaders ' "$out")" -eq 2 ] || fail "seed $seed: not two Leaders lines"
    if grep -E 'GRAPHIC OBJECTS REGISTERED|OUT OF LISTS' "$dir/$seed.err" | head -3 | grep .; then
        fail "seed $seed: a pool of the picture ran out"
    fi
done

cmp -s "$dir/1.out" "$dir/again.out" || { diff "$dir/1.out" "$dir/again.out" | head; fail "seed 1 twice printed different text"; }
cmp -s "$dir/1.out" "$dir/2.out" && fail "seeds 1 and 2 printed the same match"

# Over the sweep: a row's two values added over every seed must not be 0.
total() {
    local label=$1
    cat "$dir"/[0-9]*.out | awk -v label="$label" '
        index($0, label " ") == 1 {
            rest = substr($0, length(label) + 2); split(rest, v, " ")
            for (i = 1; i <= 2; i++) { split(v[i], p, "[/-]"); sum += p[1] }
        }
        END { print sum + 0 }'
}
for label in 'First downs' 'Punts' 'Field goals' 'Extra points' 'Kick returns'; do
    [ "$(total "$label")" -gt 0 ] || fail "no '$label' in any of the seeds $seeds"
done
grep -qh 'touchdown$' "$dir"/[0-9]*.out || fail "no touchdown in any of the seeds $seeds"
# Both teams score in at least one match.
both=0
for seed in $seeds; do
    [[ "$(tail -n 1 "$dir/$seed.out")" =~ [1-9][0-9]*,\ .+\ [1-9][0-9]*$ ]] && both=1
done
[ "$both" -eq 1 ] || fail "in none of the seeds $seeds did both teams score"

# A scripted key press ends the demo at once: no final score, exit 0.
cat >"$dir/keys" <<'EOF'
device keyboard "Keyboard"
3000 key 0 0x1C down
3100 key 0 0x1C up
EOF
"$tolvar" --headless --demo --seed 1 --input "$dir/keys" --data "$data" >"$dir/keys.out" 2>/dev/null
rc=$?
[ "$rc" -eq 0 ] || fail "the demo with a key press exited with $rc"
grep -q '^FINAL ' "$dir/keys.out" && fail "the demo went on to its end after a key press"
exit 0
