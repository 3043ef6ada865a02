#!/usr/bin/env bash
# Plays headless demo matches over a range of seeds (four at a time, or JOBS) and prints what they
# average: points a match, rushing yards a carry, the rushing share of the yards gained, completions a
# match, sacks a dropback, the field goals made of those tried and the share of matches in which both
# teams score. Carries, attempts and
# completions come from the Leaders lines (the leading rusher and passer of each team), the other
# figures from the team rows.
# usage: [JOBS=N] bench/demosweep.sh TOLVAR DATA [FIRST LAST]
set -u
tolvar=$1
data=$2
first=${3:-1}
last=${4:-100}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
seq "$first" "$last" | xargs -P "${JOBS:-4}" -I{} sh -c "'$tolvar' --headless --demo --seed {} --data '$data' >'$dir/{}.out' 2>/dev/null"
cat "$dir"/*.out | awk '
    /^Rushing yards / { rush += $3 + $4 }
    /^Passing yards / { pass += $3 + $4 }
    /^Sacks / { sacks += $2 + $3 }
    /^Field goals / { split($3, v, "/"); split($4, h, "/"); fgm += v[1] + h[1]; fga += v[2] + h[2] }
    /^Leaders / {
        n = split($0, parts, ", ")
        for (i = 1; i <= n; i++) {
            k = split(parts[i], w, " ")
            if (parts[i] ~ / passing .* [0-9]+\/[0-9]+ -?[0-9]+ yds$/) {
                split(w[k - 2], ca, "/"); comp += ca[1]; att += ca[2]
            } else if (parts[i] ~ /^rushing .* [0-9]+ for -?[0-9]+ yds$/) {
                carries += w[k - 3]; leadrush += w[k - 1]
            }
        }
    }
    /^FINAL / {
        matches++
        line = $0; sub(/^FINAL /, "", line); split(line, halves, ", ")
        n1 = split(halves[1], a, " "); n2 = split(halves[2], b, " ")
        points += a[n1] + b[n2]
        if (a[n1] > 0 && b[n2] > 0) both++
    }
    END {
        if (matches == 0) { print "no matches"; exit 1 }
        printf "matches %d\n", matches
        printf "points a match %.1f\n", points / matches
        printf "rushing yards a carry (leading rushers) %.2f\n", carries ? leadrush / carries : 0
        printf "team rushing yards a match %.1f\n", rush / matches
        printf "rushing share of yards %.3f\n", (rush + pass) ? rush / (rush + pass) : 0
        printf "completions a match %.1f of %.1f attempts (leading passers)\n", comp / matches, att / matches
        printf "sacks a dropback %.3f\n", (att + sacks) ? sacks / (att + sacks) : 0
        printf "field goals made %d of %d tried\n", fgm, fga
        printf "both teams score %d of %d\n", both, matches
    }'
