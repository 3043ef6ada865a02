#!/bin/bash
# Two processes of `nettool session` over a serial cable (two pseudo-terminals joined by nullmodem)
# and over the telephony stand-in's modem lines: both link, and a 5,000-byte message each way arrives
# whole (its chunks with their timing trailer do not fit a serial frame and go without it).
# Usage: nettool_serial.sh NETTOOL NULLMODEM
set -u
nettool=$1
nullmodem=$2
work=$(mktemp -d)
host=
join=
cable=
trap 'kill $host $join $cable 2>/dev/null; rm -rf "$work"' EXIT
export TOLVAR_NETLOOPBACK=1
failures=0

# run NAME: both sides at once with the same script and the arguments in the arrays hostargs and
# joinargs, outputs in NAME.host and NAME.join.
run() {
    local name=$1
    printf 'wait play 8000\nsend 5000\nexpect\npass 100\n' > "$work/$name.script"
    timeout 60 "$nettool" session host "${hostargs[@]}" --script "$work/$name.script" > "$work/$name.host" 2>&1 &
    host=$!
    sleep 0.3
    timeout 60 "$nettool" session join "${joinargs[@]}" --script "$work/$name.script" > "$work/$name.join" 2>&1 &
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

# Both sides linked, and each received the other's message with the checksum it was sent with.
check() {
    for side in host join; do expect "$1" $side '^state play$'; done
    for pair in "host join" "join host"; do
        set -- "$1" $pair
        local sum
        sum=$(sed -n 's/^send 0 \([0-9]*\)$/\1/p' "$work/$1.$2")
        if [ -z "$sum" ]; then
            echo "FAIL $1 ($2): the message was not sent"
            sed 's/^/    /' "$work/$1.$2"
            failures=$((failures + 1))
        else
            expect "$1" "$3" "^message 5000 $sum\$"
        fi
    done
}

cable_paths() {
    "$nullmodem" --seconds 60 "$@" > "$work/cable" &
    cable=$!
    for _ in $(seq 50); do
        [ "$(wc -l < "$work/cable")" -ge 2 ] && break
        sleep 0.1
    done
    a=$(sed -n 1p "$work/cable")
    b=$(sed -n 2p "$work/cable")
}

cable_paths
hostargs=(serl "SER:$a:57600,-RTS,-CTS")
joinargs=(serl "SER:$b")
run serial
check serial
kill $cable 2>/dev/null
wait $cable 2>/dev/null
cable=

cable_paths --damage 3000 --seed 7
hostargs=(serl "SER:$a:57600,-RTS,-CTS")
joinargs=(serl "SER:$b")
run damaged
check damaged
kill $cable 2>/dev/null
wait $cable 2>/dev/null
cable=

export TOLVAR_MODEMLINES="Line A=15611;Line B=15612"
hostargs=(serl "TAP:Line A")
joinargs=(serl "TAP:Line B" "IP_ADDRESS 127.0.0.1:15611")
run modem
check modem

if [ $failures -gt 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "all passed"
