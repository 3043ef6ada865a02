#!/usr/bin/env bash
# A headless demo match plays four periods on its driven clock and exits 0, printing score lines,
# period ends and the box score ending with the FINAL line; the same seed prints the same bytes and
# another seed another match.
set -u
tolvar=$1
data=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

play() {
    timeout 100 "$tolvar" --headless --demo --seed "$1" --data "$data" >"$dir/$2" 2>"$dir/$2.err"
    local rc=$?
    if [ "$rc" -ne 0 ]; then
        echo "seed $1: tolvar exited with $rc"
        tail -20 "$dir/$2" "$dir/$2.err"
        exit 1
    fi
}

play 11 a
play 11 b
play 12 c

for label in "First downs" "Rushing yards" "Passing yards" "Total yards" "Sacks" "Turnovers" "Punts" \
    "Field goals" "Extra points" "Third downs" "Kick returns" "Penalties" "Time of possession"; do
    if ! grep -Eq "^$label [^ ]+ [^ ]+$" "$dir/a"; then
        echo "box score row \"$label\" missing or malformed"
        cat "$dir/a"
        exit 1
    fi
done
for period in Q1 Q2 Q3 Q4; do
    grep -q "^END $period " "$dir/a" || { echo "no end of $period"; cat "$dir/a"; exit 1; }
done
if ! tail -1 "$dir/a" | grep -Eq '^FINAL .+ [0-9]+, .+ [0-9]+$'; then
    echo "the last line is not the final score"
    tail -3 "$dir/a"
    exit 1
fi
cmp -s "$dir/a" "$dir/b" || { echo "seed 11 twice printed different matches"; diff "$dir/a" "$dir/b" | head; exit 1; }
cmp -s "$dir/a" "$dir/c" && { echo "seeds 11 and 12 printed the same match"; exit 1; }
tail -1 "$dir/a"
echo "demo matches complete, repeatable by seed"
