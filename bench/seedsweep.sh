#!/usr/bin/env bash
# Plays the headless demo match for seeds FIRST..LAST (1..100 by default), JOBS at a time (8), and
# prints four figures of the football over all of them:
#   points a match        both teams' points, from each FINAL line;
#   rushing share         the box scores' rushing yards of the total yards (sacks count as passing
#                         yards there, so they are not in the rushing share);
#   yards a carry         the designed hand-off runs of the trace (bench/playtrace.py: a scrimmage
#                         play with the hand-off flag and a hole, its gain the ball carrier's last
#                         spot beyond the line); beside it the box scores' leading rushers' figure
#                         (their yards over their carries, from the Leaders lines);
#   sacks a dropback      the box scores' sacks over the dropbacks, a dropback being a forward pass
#                         thrown (the trace's "pass thrown" lines, spikes and throw-aways among them)
#                         or a sack; a quarterback who scrambles is not counted.
# Each match writes its trace with --trace-players, summed up and removed as soon as it ends.
# usage: [JOBS=N] bench/seedsweep.sh TOLVAR DATA [FIRST LAST]
set -eu
tolvar=$(realpath "$1")
data=$(realpath "$2")
first=${3:-1}
last=${4:-100}
here=$(dirname "$(realpath "$0")")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

one() {
    local seed=$1
    "$tolvar" --headless --demo --seed "$seed" --data "$data" --trace "$dir/$seed.trace" --trace-players \
        >"$dir/$seed.out" 2>/dev/null || echo "seed $seed: exit $?" >&2
    grep -c ' pass thrown ' "$dir/$seed.trace" >"$dir/$seed.thrown" || true
    python3 "$here/playtrace.py" "$dir/$seed.trace" >"$dir/$seed.runs"
    rm -f "$dir/$seed.trace"
}
export -f one
export tolvar data dir here
seq "$first" "$last" | xargs -P "${JOBS:-8}" -I{} bash -c 'one {}'

cat "$dir"/*.thrown | awk '{ n += $1 } END { print "thrown", n }' >"$dir/all.thrown"
cat "$dir"/*.runs | awk '/^designed runs/ { sub(",", "", $3); n += $3; g += $3 * $6 } END { print "runs", n, g }' >"$dir/all.runs"
cat "$dir/all.thrown" "$dir/all.runs" "$dir"/*.out | awk '
    /^thrown / { thrown = $2 }
    /^runs / { runs = $2; rungain = $3 }
    /^Rushing yards / { rush += $3 + $4 }
    /^Total yards / { total += $3 + $4 }
    /^Sacks / { sacks += $2 + $3 }
    /^Leaders / {
        n = split($0, parts, ", ")
        for (i = 1; i <= n; i++) {
            k = split(parts[i], w, " ")
            if (parts[i] ~ /^rushing .* [0-9]+ for -?[0-9]+ yds$/) { carries += w[k - 3]; leadrush += w[k - 1] }
        }
    }
    /^FINAL / {
        matches++
        line = $0; sub(/^FINAL /, "", line); split(line, halves, ", ")
        n1 = split(halves[1], a, " "); n2 = split(halves[2], b, " ")
        points += a[n1] + b[n2]
    }
    END {
        if (matches == 0) { print "no matches"; exit 1 }
        printf "matches %d\n", matches
        printf "points a match %.1f\n", points / matches
        printf "rushing share of yards %.1f %% (%d of %d)\n", total ? 100 * rush / total : 0, rush, total
        printf "yards a carry %.2f (%d designed runs); leading rushers %.2f (%d carries)\n",
               runs ? rungain / runs : 0, runs, carries ? leadrush / carries : 0, carries
        printf "sacks a dropback %.3f (%d sacks, %d passes thrown)\n", (thrown + sacks) ? sacks / (thrown + sacks) : 0, sacks, thrown
    }'
