#!/usr/bin/env bash
# Plays headless demo matches over a range of seeds (four at a time, or JOBS) and prints what they
# average: points a match, rushing yards a carry, completions a match, sacks a dropback, the field
# goals made of those tried, the share of matches in which both teams score and the delay-of-game
# penalties a match (counted in each match's trace: its report boxes). Carries, attempts
# and completions come from the Leaders lines (the leading rusher and passer of each team), the other
# figures from the team rows; then the fouls a match by kind and the fatigue substitutions a match.
# The demo's periods are 3 minutes: the figures a team and 60 minutes of game clock (x 5) compare
# with the season simulation's and real football's.
# usage: [JOBS=N] bench/demosweep.sh TOLVAR DATA [FIRST LAST]
set -u
tolvar=$1
data=$2
first=${3:-1}
last=${4:-100}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
seq "$first" "$last" | xargs -P "${JOBS:-4}" -I{} sh -c "'$tolvar' --headless --demo --seed {} --data '$data' --trace '$dir/{}.trace' >'$dir/{}.out' 2>/dev/null"
delays=$(cat "$dir"/*.trace | grep -c 'report box .*"DELAY OF GAME')
# Fouls by kind (the report box each flag shows) and the automatic substitutions for fatigue.
matches=$(ls "$dir"/*.out | wc -l)
cat "$dir"/*.trace | grep ' report box ' |
    grep -oE '"(ROUGHING THE (PASSER|KICKER)|PERSONAL FOUL|(5|15) YARD FACE MASKING|PASS INTERFERENCE|HOLDING|FALSE START|CLIPPING|INTENTIONAL GROUNDING|DELAY OF GAME|OFFSIDES|ENCROACHMENT|RUNNING INTO THE KICKER|FAIR CATCH INTERERENCE|PUNT RETURN INTERFERENCE|ILLEGAL PROCEDURE) ON' |
    sed 's/^"//; s/ ON$//' | sort | uniq -c |
    awk -v n="$matches" '{ c = $1; $1 = ""; printf "fouls%s: %.2f a match\n", $0, c / n }'
echo "fatigue substitutions a match: $(cat "$dir"/*.trace | grep -c ' autosub ' | awk -v n="$matches" '{ printf "%.2f", $1 / n }')"
cat "$dir"/*.out | awk -v delays="$delays" '
    /^Rushing yards / { rush += $3 + $4 }
    /^Total yards / { total += $3 + $4 }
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
        printf "a team and 60 minutes: %.1f points, %.1f yards, %.0f %% of them on the ground\n", 5 * points / (2 * matches), 5 * total / (2 * matches), total ? 100 * rush / total : 0
        printf "rushing yards a carry (leading rushers) %.2f\n", carries ? leadrush / carries : 0
        printf "team rushing yards a match %.1f\n", rush / matches
        printf "completions a match %.1f of %.1f attempts (leading passers)\n", comp / matches, att / matches
        printf "sacks a dropback %.3f\n", (att + sacks) ? sacks / (att + sacks) : 0
        printf "field goals made %d of %d tried\n", fgm, fga
        printf "both teams score %d of %d\n", both, matches
        printf "delay-of-game penalties a match %.2f\n", delays / matches
    }'
