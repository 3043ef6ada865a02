#!/bin/bash
# Two processes of `nettool session` on 127.0.0.1, one hosting and one joining, case after case:
# linking over each kind, the controller records, logins that must fail, whole messages, sync
# handshakes, agreement points and the ways a game ends. Usage: nettool_session.sh NETTOOL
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
    timeout 60 "$nettool" session host $2 --script "$work/$name.hs" > "$work/$name.host" 2>&1 &
    host=$!
    sleep 0.3
    timeout 60 "$nettool" session join $3 --script "$work/$name.js" > "$work/$name.join" 2>&1 &
    join=$!
    wait $host $join
    host=
    join=
}

# expect NAME SIDE PATTERN: the side's output has a line matching the extended pattern.
expect() {
    if ! grep -Eq "$3" "$work/$1.$2"; then
        echo "FAIL $1 ($2): no line matching '$3'"
        sed 's/^/    /' "$work/$1.$2"
        failures=$((failures + 1))
    fi
}
absent() {
    if grep -Eq "$3" "$work/$1.$2"; then
        echo "FAIL $1 ($2): a line matches '$3'"
        sed 's/^/    /' "$work/$1.$2"
        failures=$((failures + 1))
    fi
}

linked='wait play 8000\n'

# LAN over UDP: each side's own pad local, the peer's fed by the network (flag 0x20).
run netw-udp "netw :1791" "netw UDP:127.0.0.1:1791" "$linked"'pass 300\n' "$linked"'pass 300\n'
for side in host join; do expect netw-udp $side '^state play$'; done
expect netw-udp host '^ctrl 0 type 0 flags 0x9$'
expect netw-udp host '^ctrl 1 type 0 flags 0x29$'
expect netw-udp join '^ctrl 0 type 0 flags 0x29$'
expect netw-udp join '^ctrl 1 type 0 flags 0x9$'
expect netw-udp host '^isstate 0101100$'
expect netw-udp join '^isstate 0110100$'

# LAN over the IPX stand-in: the host's IPX address on the loopback network (127.0.0.0/8, node 127.0.0.1).
run netw-ipx "netw :1791" "netw IPX:7f000000,00007f000001:1791" "$linked"'pass 300\n' "$linked"'pass 300\n'
for side in host join; do expect netw-ipx $side '^state play$'; done
expect netw-ipx host '^ctrl 1 type 0 flags 0x29$'
expect netw-ipx join '^ctrl 0 type 0 flags 0x29$'

# The internet: messages, a buffer too small, sync handshakes and agreement points.
run inet "inet :1791" "inet x 127.0.0.1" \
    "$linked"'send 500\nexpect\nexpect\nsyncbegin one\nsyncbegin two\nsyncwait\npoint 1 777\npoint 2 5\n' \
    "$linked"'send 233\nsmall 100\nexpect\nexpect\nsyncbegin three\nsyncwait\npoint 1 777\npoint 2 6\n'
for side in host join; do
    expect inet $side '^state play$'
    expect inet $side '^message 500 '
    expect inet $side '^message 233 '
    expect inet $side '^point 4$'
    expect inet $side '^syncwait 1 .\\f(one|three)\\n(one|three)\\n$'
    expect inet $side '^state term$'
    expect inet $side '^reason (user|disc)$'
done
expect inet host '^send 0 '
expect inet host '^syncbegin -1$'
expect inet join '^receive -1$'
expect inet host '^syncwait 1 0\\fone\\nthree\\n$'
expect inet join '^syncwait 1 1\\fone\\nthree\\n$'
expect inet host '^point 0$'
grep -h '^reason' "$work/inet.host" "$work/inet.join" | grep -q user || { echo "FAIL inet: no side ended with reason user"; failures=$((failures + 1)); }

# Logins that do not match end both sides in 'fail' with the first difference's reason.
run version "inet :1791" "inet x 127.0.0.1 --version V9.99" "$linked" "$linked"
run roster "inet :1791" "inet x 127.0.0.1 --roster 12345" "$linked" "$linked"
run password "inet :1791 --password secret" "inet x 127.0.0.1 --password SECRET" "$linked" "$linked"
run all "inet :1791 --password a" "inet x 127.0.0.1 --password b --roster 7 --version V1" "$linked" "$linked"
for side in host join; do
    expect version $side '^reason vers$'
    expect roster $side '^reason rost$'
    expect password $side '^reason pass$'
    expect all $side '^reason vers$'
    for name in version roster password all; do expect $name $side '^state fail$'; absent $name $side '^state play$'; done
done

# The peer's NET_disconnect, and the peer's exit heard as UDP silence at 64 times the clock rate.
run quit "inet :1791" "inet x 127.0.0.1" "$linked"'pass 600\ndisconnect\n' "$linked"'wait term 5000\n'
expect quit host '^reason user$'
expect quit join '^state term$'
expect quit join '^reason disc$'
# (waits in platform milliseconds: 64 of them a real one)
printf 'wait play 600000\nwait term 1200000\n' > "$work/silent.hs"
printf 'wait play 600000\npass 4000000\n' > "$work/silent.js"
timeout 60 "$nettool" session host inet :1791 --clockrate 64 --script "$work/silent.hs" > "$work/silent.host" 2>&1 &
host=$!
sleep 0.3
# (not under timeout: the kill must reach nettool itself)
"$nettool" session join netw UDP:127.0.0.1:1791 --clockrate 64 --script "$work/silent.js" > "$work/silent.join" 2>&1 &
join=$!
for _ in $(seq 100); do grep -q '^state play$' "$work/silent.join" && break; sleep 0.1; done
kill -9 $join
wait $join 2>/dev/null
wait $host
host=
join=
expect silent host '^state term$'
expect silent host '^reason disc$'

# Joining the internet without a peer address starts nothing; a host name starts but never links.
"$nettool" session join inet x > "$work/nopeer" 2>&1
grep -q '^connect -1$' "$work/nopeer" || { echo "FAIL nopeer"; cat "$work/nopeer"; failures=$((failures + 1)); }
printf 'pass 1500\n' > "$work/name.js"
"$nettool" session join inet x localhost --script "$work/name.js" > "$work/name" 2>&1
grep -q '^connect 1$' "$work/name" && ! grep -q '^state auth$' "$work/name" ||
    { echo "FAIL hostname"; cat "$work/name"; failures=$((failures + 1)); }

# With every UDP datagram lost, the internet game links over TCP once it was up 300 ticks (5 s). The
# clock runs four times fast, not eight: at eight a loaded machine once dropped the joiner at log-in.
export TOLVAR_NETSHIM=loss=100,kinds=udp
run tcp "inet :1791 --clockrate 4" "inet x 127.0.0.1 --clockrate 4" 'wait play 20000\n' 'wait play 20000\n'
unset TOLVAR_NETSHIM
for side in host join; do
    expect tcp $side '^state play$'
    expect tcp $side '^linked after ([5-9][0-9]{3}|[1-9][0-9]{4}) ms$'
done

if [ $failures -ne 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "all session checks passed"
