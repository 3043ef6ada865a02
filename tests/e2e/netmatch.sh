#!/usr/bin/env bash
# Two game processes launched as by the online lobby play a whole match against each other on
# 127.0.0.1, each in its own folder with its own settings file, save folder, seed and scripted pad:
# the host plays no side (the computer coaches the home team on both machines), the joiner plays
# the away team with its pad. A launched network game goes to sudden-death overtime periods until
# someone scores; two scripted pads, whose carries mostly lose yards, can stay scoreless for ever,
# so one side is the computer's.
# Usage: netmatch.sh TOLVAR DATA LINK [NULLMODEM], LINK
#   udp        the internet link (UDP)
#   tcp        UDP datagrams all lost on both sides: the TCP fallback is chosen
#   lossy      UDP with 5% loss and 0-200 ms delay on both sides
#   kill       the joiner is killed mid-match: the host reports a terminated game
#   serial     a serial cable: two pseudo-terminals joined by NULLMODEM
#   serialbad  the same cable damaging one byte in 10,000
#   modem      a call between two lines of the telephony stand-in, the joiner dialing the host
#   modemdrop  the same call dropped once halfway through the match: the joiner dials again and the
#              match goes on
# Both exit 0; their box scores and STATE lines agree; their reports say "GAME END: NORMAL" and
# differ only in the player name; the away team runs plays in the host's box score, so the
# joiner's inputs crossed the link.
set -u
tolvar=$1
data=$2
link=${3:-udp}
nullmodem=${4:-}
work=$(mktemp -d)
[ -n "${KEEP:-}" ] && echo "work folder $work"
host=
join=
cable=
trap 'kill $host $join $cable 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
export TOLVAR_NETLOOPBACK=1
hostlink=()     # --netlink of each side, none for the internet link
joinlink=()
number=127.0.0.1   # the joiner's IP_ADDRESS: the host's address, or the telephone number it dials
joinenv=()      # the joiner's own environment
listenport=     # the TCP port the host's modem line answers on

# cable [DAMAGE]: a null-modem cable, there for longer than the games may run; its two device paths
# in $a and $b.
cable() {
    [ -x "$nullmodem" ] || { echo "$link: no nullmodem given"; exit 2; }
    "$nullmodem" --seconds 600 ${1:+--damage $1 --seed 11} >"$work/cable" &
    cable=$!
    for _ in $(seq 50); do
        [ "$(wc -l <"$work/cable")" -ge 2 ] && break
        sleep 0.1
    done
    a=$(sed -n 1p "$work/cable")
    b=$(sed -n 2p "$work/cable")
    [ -n "$a" ] && [ -n "$b" ] || { echo "$link: the cable has no devices"; exit 1; }
}

case $link in
udp | kill) ;;
tcp) export TOLVAR_NETSHIM=loss=100,kinds=udp ;;
lossy) export TOLVAR_NETSHIM=loss=5,delay=0-200 ;;
serial | serialbad)
    [ "$link" = serial ] && cable || cable 10000
    hostlink=(--netlink "serl=SER:$a:57600,-RTS,-CTS")
    joinlink=(--netlink "serl=SER:$b")
    ;;
modem | modemdrop)
    # The lines answer on ports of their own (the session tests' modem lines use 15611 and 15612).
    export TOLVAR_MODEMLINES="Line A=15621;Line B=15622"
    hostlink=(--netlink "serl=TAP:Line A")
    joinlink=(--netlink "serl=TAP:Line B")
    listenport=15621
    number=127.0.0.1:$listenport
    # About halfway: a match of one-minute periods runs near 480,000 ms of the platform clock after
    # the lines start.
    [ "$link" = modemdrop ] && joinenv=(TOLVAR_MODEMDROP=+220000)
    ;;
*) echo "unknown link $link"; exit 2 ;;
esac

# What tells how each side's match went: its exit status, the match's own lines (scores, periods,
# state digests, the box score's FINAL, traffic), its messages without the start-up noise of missing
# pictures, the report's ending and the last lines before the shutdown.
fail() {
    echo "$link: $1"
    for side in host join; do
        local dir=$work/$side rc=${hostrc:-?}
        [ "$side" = join ] && rc=${joinrc:-?}
        echo "--- $side (exit $rc)"
        grep -E '^(SCORE|STATE|END|FINAL|NETSTATS|run:) ' "$dir/out" 2>/dev/null
        echo "- messages"
        grep -v -e '^createimageobject - BAD PICTURE' -e 'IS NOT IN LIST' "$dir/err" 2>/dev/null | tail -40
        echo "- report"
        if [ -f "$dir/mnetstat.res" ]; then
            grep -E '^(GAME END|QUITTER|QTR|TIME|HOME|AWAY):' "$dir/mnetstat.res"
        else
            echo "(none)"
        fi
        echo "- before the shutdown"
        sed '/^stop: /,$d' "$dir/out" 2>/dev/null | grep -v -E '^(SCORE|STATE|END|FINAL|NETSTATS|run:) ' | tail -8
    done
    exit 1
}

# The pad moves down a formation, picks it and presses play every 0.6 s of game time.
pad() {
    echo 'device pad "Scripted pad"'
    for ((t = 600; t <= 3600000; t += 600)); do
        echo "$t axis 0 y 32767"
        echo "$((t + 100)) axis 0 y 0"
        echo "$((t + 200)) button 0 1 down"
        echo "$((t + 300)) button 0 1 up"
        echo "$((t + 400)) button 0 2 down"
        echo "$((t + 500)) button 0 2 up"
    done
}

# side NAME SETTINGS...: a folder with its settings file, save folder and pad script.
side() {
    local name=$1
    shift
    mkdir -p "$work/$name/save"
    printf '%s\n' "SESSION_ID e2e-netmatch" "QUARTER_LEN 0" "OUTPUT_STATS 1" "$@" >"$work/$name/VKDNET2.SET"
    pad >"$work/$name/pad.txt"
}
side host "PLAYER_NAME Hosting" "HOST_GAME 1" "HOME_CONTROL -1" "AWAY_CONTROL -1"
side join "PLAYER_NAME Joining" "HOST_GAME 0" "AWAY_CONTROL 0" "HOME_CONTROL -1" "IP_ADDRESS $number"

# start NAME SEED [ENV=VALUE...] -- [GAME ARGUMENTS...]
# The match runs at 16 times real speed; the connection and loading before it run on the real clock, so
# the game's waits for its peer keep their real length on a loaded machine. A game gets 9 minutes of
# real time: a match takes half a minute on a quiet machine, but a game that gets a fraction of a core
# (the sanitizer builds, every core busy) plays its ticks that much slower, and a side stopped early
# looks like a dropped link to the other.
start() {
    local name=$1 seed=$2
    shift 2
    local env=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do env+=("$1"); shift; done
    shift
    (cd "$work/$name" && exec env TOLVAR_SAVEDIR="$work/$name/save" "${env[@]}" timeout 540 "$tolvar" dozedizad2 \
        --headless --nosound --verbose --clockrate 16 --checksums --seed "$seed" --input pad.txt --data "$data" "$@" \
        >out 2>err) &
}
start host 5 -- "${hostlink[@]}"
host=$!
sleep 0.5
# A modem call is dialled once the host's line answers: a loaded machine may take seconds to start
# the host, longer than a caller lets a line ring.
if [ -n "$listenport" ]; then
    hex=$(printf '%04X' $((listenport + ${TOLVAR_NETPORTSHIFT:-0})))
    for ((i = 0; i < 600; i++)); do
        grep -q "^ *[0-9]*: [0-9A-F]*:$hex [0-9A-F]*:0000 0A " /proc/net/tcp && break
        kill -0 $host 2>/dev/null || break
        sleep 0.1
    done
fi
start join 9 "${joinenv[@]}" -- "${joinlink[@]}"
join=$!

if [ "$link" = kill ]; then
    # Once the match runs on both sides (a STATE line shows the first period ended), the joiner goes.
    for ((i = 0; i < 600; i++)); do
        grep -q '^STATE ' "$work/join/out" 2>/dev/null && break
        kill -0 $join 2>/dev/null || break
        sleep 0.2
    done
    # $join is the timeout command; the game is its child.
    kill -9 $(pgrep -P $join) $join 2>/dev/null
    wait $join 2>/dev/null
    join=
    wait $host
    hostrc=$?
    host=
    [ "$hostrc" -eq 0 ] || fail "the host exited with $hostrc"
    report=$work/host/mnetstat.res
    [ -f "$report" ] || fail "the host wrote no report"
    grep -qx 'GAME END: TERMINATED' "$report" || fail "report: $(grep 'GAME END' "$report")"
    grep -q '^QUITTER: -1 $' "$report" || fail "report: $(grep QUITTER "$report")"
    echo "$link: the host reported the terminated game"
    exit 0
fi

hostrc=
joinrc=
wait $host
hostrc=$?
host=
wait $join
joinrc=$?
join=
[ "$hostrc" -eq 0 ] || fail "the host exited with $hostrc"
[ "$joinrc" -eq 0 ] || fail "the joiner exited with $joinrc"

for name in host join; do
    grep -q '^FINAL ' "$work/$name/out" || fail "$name: no final score"
    sed -n '/^Team /,/^FINAL /p' "$work/$name/out" >"$work/$name/box"
    grep '^STATE ' "$work/$name/out" >"$work/$name/state"
    [ -s "$work/$name/state" ] || fail "$name: no STATE lines"
    grep -q '^NETSTATS [0-9]* [0-9]* [0-9]*$' "$work/$name/out" || fail "$name: no NETSTATS line"
    [ -f "$work/$name/mnetstat.res" ] || fail "$name: no report"
    grep -qx 'GAME END: NORMAL' "$work/$name/mnetstat.res" || fail "$name: $(grep 'GAME END' "$work/$name/mnetstat.res")"
done
[ -s "$work/host/box" ] || fail "no box score"
cmp -s "$work/host/box" "$work/join/box" || { diff "$work/host/box" "$work/join/box" | head; fail "the box scores differ"; }
cmp -s "$work/host/state" "$work/join/state" || { diff "$work/host/state" "$work/join/state" | head; fail "the STATE lines differ"; }
diff <(tail -n +2 "$work/host/mnetstat.res") <(tail -n +2 "$work/join/mnetstat.res") >/dev/null ||
    fail "the reports differ beyond the player name"
# The away team (visitors, the first column) ran plays in the host's box score: its snaps came only
# from the joiner's pad. (The pad holds the stick down, so its carries mostly lose yards; its plays may
# be all passes, or a few plays that end in sacks and safeties.) Its leading rusher's carries, leading
# passer's attempts and time of possession count.
away=$(awk '/^Team / { print $2 }' "$work/host/box")
carries=$(sed -n "s/^Leaders $away .*rushing [^,]* \([0-9][0-9]*\) for .*/\1/p" "$work/host/box")
attempts=$(sed -n "s/^Leaders $away passing [^,]* [0-9][0-9]*\/\([0-9][0-9]*\) -\{0,1\}[0-9]* yds,.*/\1/p" "$work/host/box")
held=$(awk '/^Time of possession / { split($4, t, ":"); print t[1] * 60 + t[2] }' "$work/host/box")
[ $((${carries:-0} + ${attempts:-0} + ${held:-0})) -gt 0 ] || fail "the away team ($away) ran no plays in the host's box score"
if [ "$link" = modemdrop ]; then
    # The call dropped while the match ran, the joiner dialled again and no side ended the game.
    grep -q '^callgone - the call dropped with the link up: dialling again$' "$work/join/err" ||
        fail "the joiner's call never dropped"
    grep -q '^callgone - the call dropped with the link up: waiting for the call again$' "$work/host/err" ||
        fail "the host never saw the call drop"
fi
echo "$link: identical box scores and $(wc -l <"$work/host/state") STATE lines; $(grep '^NETSTATS' "$work/host/out")"
