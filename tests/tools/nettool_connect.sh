#!/bin/bash
# Two processes of `nettool connect` on 127.0.0.1: the connect screen's link part hosting and joining
# over the LAN (the joiner waits for the host's game in its games list, never a fixed time) and the
# internet, chat lines both ways, the waiting dialog's agreement, a refused password after which the
# host waits again, and input errors. Usage: nettool_connect.sh NETTOOL
set -u
nettool=$1
work=$(mktemp -d)
host=
join=
trap 'kill $host $join 2>/dev/null; rm -rf "$work"' EXIT
export TOLVAR_NETLOOPBACK=1
failures=0

# run NAME "HOST ARGS" "JOIN ARGS" HOSTSCRIPT JOINSCRIPT: both sides at once, outputs in NAME.host and
# NAME.join.
run() {
    local name=$1
    printf '%b' "$4" > "$work/$name.hs"
    printf '%b' "$5" > "$work/$name.js"
    timeout 60 "$nettool" connect $2 --script "$work/$name.hs" > "$work/$name.host" 2>&1 &
    host=$!
    timeout 60 "$nettool" connect $3 --script "$work/$name.js" > "$work/$name.join" 2>&1 &
    join=$!
    wait $host $join
    host=
    join=
}

expect() {
    if ! grep -Fxq -- "$3" "$work/$1.$2"; then
        echo "FAIL $1 ($2): no line '$3'"
        sed 's/^/    /' "$work/$1.$2"
        failures=$((failures + 1))
    fi
}
absent() {
    if grep -Fxq -- "$3" "$work/$1.$2"; then
        echo "FAIL $1 ($2): a line '$3'"
        sed 's/^/    /' "$work/$1.$2"
        failures=$((failures + 1))
    fi
}

# LAN: the host's game shows in the joiner's list as "<name>'s Game"; chat both ways; the waiting
# dialog agrees on the smaller choice.
run lan "lan --name ann --password pw" "lan --name bob --password pw" \
    "entry ANN's Game\nhost\nstatus Online 15000\nchat hello from ann\nchatline BOB : hi ann\nnetwait 2\npass 300\n" \
    "games ANN's Game 3000\njoin\nstatus Online 15000\nchatline ANN : hello from ann\nchat hi ann\nnetwait 0\npass 300\n"
expect lan host 'STATUS Waiting for player...'
expect lan join "GAMES ANN's Game"
expect lan join 'STATUS Joining...'
expect lan host 'CHAT BOB : hi ann'
expect lan join 'CHAT ANN : hello from ann'
for side in host join; do
    expect lan $side 'STATUS Online'
    expect lan $side 'WAIT 0'
done

# The internet, both choosing 1.
run inet "inet --name ann" "inet --name bob --entry 127.0.0.1" \
    'host\nstatus Online 15000\nnetwait 1\npass 300\n' 'join\nstatus Online 15000\nnetwait 1\npass 300\n'
for side in host join; do expect inet $side 'WAIT 1'; done

# Different passwords: both are told, and the host waits for a player again at once.
run password "lan --name ann --password one" "lan --name bob --password two" \
    "entry ANN's Game\nhost\nstatus Error: Invalid password 15000\nstatus Waiting for player... 5000\n" \
    "games ANN's Game 3000\njoin\nstatus Error: Invalid password 15000\n"
for side in host join; do expect password $side 'STATUS Error: Invalid password'; done
absent password host 'STATUS Online'
if ! sed -n '/Invalid password/,$p' "$work/password.host" | grep -Fxq 'STATUS Waiting for player...'; then
    echo "FAIL password (host): not waiting again after the refusal"
    failures=$((failures + 1))
fi

# Input errors start nothing.
printf 'join\nhost\n' > "$work/errors.s"
"$nettool" connect lan --name '   ' --script "$work/errors.s" > "$work/errors.out" 2>&1
grep -Fxq 'STATUS Error: Please enter name' "$work/errors.out" || { echo "FAIL errors: blank name"; failures=$((failures + 1)); }
"$nettool" connect lan --name ann --script "$work/errors.s" > "$work/errors2.out" 2>&1
grep -Fxq 'STATUS Error: Select game to join' "$work/errors2.out" || { echo "FAIL errors: no game"; failures=$((failures + 1)); }
grep -Fxq 'STATUS Error: Please enter game name' "$work/errors2.out" || { echo "FAIL errors: no game name"; failures=$((failures + 1)); }
printf 'join\n' > "$work/modem.s"
"$nettool" connect serl --name ann --selected 'TAP:Line A' --script "$work/modem.s" > "$work/modem.out" 2>&1
grep -Fxq 'STATUS Error: Missing phone number' "$work/modem.out" || { echo "FAIL errors: modem number"; failures=$((failures + 1)); }

if [ $failures -ne 0 ]; then
    echo "$failures failure(s)"
    exit 1
fi
echo "all connect cases passed"
