#!/usr/bin/env bash
# Seeded headless demo matches print a box score that agrees with their own score lines: both teams
# under their three-letter abbreviations, the kicks made that the SCORE lines show, points that add
# up, and leaders read from the players' statistics.
set -u
tolvar=$1
data=$2
out=$(mktemp)
trap 'rm -f "$out"' EXIT

fail() {
    echo "seed $seed: $1"
    cat "$out"
    exit 1
}

# The value of row $1 for team column $2 (1 visitors, 2 home).
value() { awk -v label="$1" -v col="$2" 'index($0, label " ") == 1 { print $(NF - 2 + col) }' "$out"; }
# SCORE lines crediting team $1 with kind $2.
scores() { grep -c "^SCORE .* $1 $2\$" "$out"; }

punts=0
returns=0
for seed in 3 11; do
    "$tolvar" --headless --demo --seed "$seed" --data "$data" >"$out" 2>/dev/null
    rc=$?
    [ "$rc" -eq 0 ] || fail "tolvar exited with $rc"
    read -r _ visitors home < <(grep '^Team ' "$out")
    [[ "$visitors" =~ ^[A-Z]{3}$ && "$home" =~ ^[A-Z]{3}$ ]] || fail "abbreviations '$visitors' '$home'"
    [ "$visitors" != "$home" ] || fail "both teams are $home"
    final=$(grep '^FINAL ' "$out")
    for col in 1 2; do
        team=$([ "$col" -eq 1 ] && echo "$visitors" || echo "$home")
        fg=$(value "Field goals" "$col")
        xp=$(value "Extra points" "$col")
        [ "${fg%/*}" -eq "$(scores "$team" "field goal")" ] || fail "$team field goals $fg"
        [ "${xp%/*}" -eq "$(scores "$team" "extra point")" ] || fail "$team extra points $xp"
        [ "${fg%/*}" -le "${fg#*/}" ] && [ "${xp%/*}" -le "${xp#*/}" ] || fail "$team made more than tried"
        points=$((3 * ${fg%/*} + ${xp%/*} + 6 * $(scores "$team" touchdown) +
                  2 * ($(scores "$team" safety) + $(scores "$team" "two-point conversion"))))
        # FINAL <visitors' name> <points>, <home name> <points>
        shown=$(echo "$final" | sed -E 's/^FINAL (.*) ([0-9]+), (.*) ([0-9]+)$/\2 \4/' | cut -d' ' -f"$col")
        [ "$points" -eq "$shown" ] || fail "$team scored $shown, the box score accounts for $points"
        leaders=$(grep "^Leaders $team " "$out")
        [[ "$leaders" != *"passing none"* && "$leaders" != *"tackles none"* ]] || fail "leaders: $leaders"
        punts=$((punts + $(value Punts "$col")))
        returns=$((returns + $(value "Kick returns" "$col")))
    done
done
[ "$punts" -gt 0 ] || fail "no punts in either match"
[ "$returns" -gt 0 ] || fail "no kick returns in either match"
echo "box scores agree with their score lines"
