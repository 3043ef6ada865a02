#!/usr/bin/env bash
# A scripted pad plays the home team of an exhibition; the computer's team fouls and the pad's user
# decides the penalty panel. With the stick pushed up and action button 2 pressed the user accepts
# every panel; tapping the stick down before pressing it declines. The penalty code gets the
# decision.
set -u
tolvar=$1
data=$2
# A seed a way whose match has a foul for the user to decide (fouls are few: each way plays its own
# match, as the stick moves differently).
declare -A seed=([accept]=${PENALTY_SEED:-35} [decline]=${PENALTY_DECLINE_SEED:-85})
work=$(mktemp -d)
trap '[ -n "${KEEPWORK:-}" ] || rm -rf "$work"' EXIT
export TOLVAR_SAVEDIR=$work/save
mkdir -p "$TOLVAR_SAVEDIR"

fail() { echo "$1"; exit 1; }

# accept: the stick held up, pad button 1 (action button 2, the snap and the panel's confirm) every
# half second. decline: the same button presses, each a tenth of a second after a tap of the stick
# down; the panel takes no press in its first half second, so its first confirmation mostly follows
# a tap that lit "decline".
{
    echo 'device pad "Scripted pad"'
    echo '0 axis 0 y -32768'
    for ((t = 500; t <= 7200000; t += 500)); do
        echo "$t button 0 1 down"
        echo "$((t + 100)) button 0 1 up"
    done
} >"$work/accept.txt"
{
    echo 'device pad "Scripted pad"'
    for ((t = 500; t <= 7200000; t += 500)); do
        echo "$t axis 0 y 32767"
        echo "$((t + 50)) axis 0 y 0"
        echo "$((t + 100)) button 0 1 down"
        echo "$((t + 140)) button 0 1 up"
    done
} >"$work/decline.txt"

run() {
    local name=$1 script=$2
    shift 2
    "$tolvar" --headless --nosound --seed "${seed[$name]}" --input "$work/$script.txt" --data "$data" "$@" \
        >"$work/$name.out" 2>"$work/$name.err" || { cat "$work/$name.err"; fail "$name exited with $?"; }
}

# The decision that follows each panel the user decides, one word a panel.
decisions() {
    awk '$3 == "penalty" && $4 == "panel" { user = / decider=user$/; next }
         $3 == "penalty" && ($4 == "accepted" || $4 == "declined") { if (user) print $4; user = 0 }' "$1"
}

for way in accept decline; do
    run "$way" "$way" --trace "$work/$way.trace" &
done
wait
for way in accept decline; do
    grep -q '^FINAL ' "$work/$way.out" || fail "$way: no final score"
    got=$(decisions "$work/$way.trace")
    [ -n "$got" ] || fail "$way: no penalty panel was the user's to decide (seed ${seed[$way]})"
done
# Holding the stick up keeps "accept" lit: every confirmation accepts.
declined=$(decisions "$work/accept.trace" | grep -c '^declined$')
[ "$declined" -eq 0 ] || fail "accept: $declined of the user's panels were declined"
# The tap down lights "decline" when it comes before the confirmation (the script's presses run
# on their own clock, so a panel may see the confirmation first).
declined=$(decisions "$work/decline.trace" | grep -c '^declined$')
[ "$declined" -gt 0 ] || fail "decline: the user never declined: $(decisions "$work/decline.trace" | tr '\n' ' ')"

echo "the user's penalty panels (seeds ${seed[accept]}, ${seed[decline]}): accepted $(decisions "$work/accept.trace" | wc -l), declined $(decisions "$work/decline.trace" | wc -l)"
