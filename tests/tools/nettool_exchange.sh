#!/bin/bash
# Two processes of `nettool session` on 127.0.0.1 run the pre-game 'sync' exchange: the host's
# settings and stream-0 word reach the joining side (whose own are never sent), each side's uniform
# choice goes from the machine that plays it, and both compare the standard teams' roster checksums. Usage: nettool_exchange.sh NETTOOL
set -u
nettool=$1
work=$(mktemp -d)
host=
join=
trap 'kill $host $join 2>/dev/null; rm -rf "$work"' EXIT
export TOLVAR_NETLOOPBACK=1
failures=0

# run NAME HOSTSYNC JOINSYNC: both sides link over the internet kind, then run their sync step.
run() {
    local name=$1
    printf 'wait play 8000\nsync %s\npass 200\n' "$2" > "$work/$name.hs"
    printf 'wait play 8000\nsync %s\npass 200\n' "$3" > "$work/$name.js"
    timeout 60 "$nettool" session host inet :1791 --script "$work/$name.hs" > "$work/$name.host" 2>&1 &
    host=$!
    sleep 0.3
    timeout 60 "$nettool" session join inet x 127.0.0.1 --script "$work/$name.js" > "$work/$name.join" 2>&1 &
    join=$!
    wait $host $join
    host=
    join=
}

expect() {
    if ! grep -Eq "$3" "$work/$1.$2"; then
        echo "FAIL $1 ($2): no line matching '$3'"
        sed 's/^/    /' "$work/$1.$2"
        failures=$((failures + 1))
    fi
}

# The host's words win on both sides; equal checksums agree.
run settings "12 2 1 1 305419896 111 222 3 4" "5 0 0 0 99 111 222 3 4"
for side in host join; do
    expect settings $side '^synced stadium 12 weather 2 night 1 style 1 word 305419896 uniforms -1 -1 rosters 1$'
done

# Each side's uniform choice comes from the machine whose controller plays it (the host side 0, the
# joining side side 1); a choice the team does not have stays on its own machine.
run uniforms "12 2 1 1 7 111 222 3 4 10000 1 -1" "12 2 1 1 7 111 222 3 4 10000 -1 0"
for side in host join; do expect uniforms $side ' uniforms 1 0 rosters 1$'; done
run baduniform "12 2 1 1 7 111 222 3 4 10000 1 -1" "12 2 1 1 7 111 222 3 4 10000 -1 5"
expect baduniform host ' uniforms 1 -1 rosters 1$'
expect baduniform join ' uniforms 1 5 rosters 1$'

# A home roster that differs fails the check on both sides.
run rosters "12 2 1 1 7 111 222 3 4" "12 2 1 1 7 111 999 3 4"
for side in host join; do expect rosters $side 'rosters 0$'; done

# A custom home team travels whole: only the away team's checksums decide.
run customhome "12 2 1 1 7 111 222 3 250" "12 2 1 1 7 111 999 3 250"
for side in host join; do expect customhome $side 'rosters 1$'; done
run customaway "12 2 1 1 7 111 222 3 250" "12 2 1 1 7 555 222 3 250"
for side in host join; do expect customaway $side 'rosters 0$'; done

if [ $failures -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all exchange cases passed"
