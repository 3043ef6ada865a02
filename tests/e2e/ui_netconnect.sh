#!/usr/bin/env bash
# Back while joining asks "ABORT CONNECT?" and YES returns to "Offline". Then two screenrig runs of
# the connect screen on this machine (TOLVAR_NETLOOPBACK): the host presses
# HOST ("Waiting for player..."); once it waits, the joiner starts, its GAMES list shows the host's
# "<name>'s Game", it presses JOIN and both go "Online"; the watcher opens the chat screen on both,
# a line typed on the joiner reaches both histories as "<NAME> : <text>". Then the waiting dialog
# over an INTERNET link to 127.0.0.1 (the LAN may carry other programs' games): the host offers 2
# and the joiner 0, and both are told 0.
set -u
source "$(dirname "$0")/common.bash"
rig="$(dirname "$tolvar")/screenrig"
here="$(cd "$(dirname "$0")" && pwd)"
[ -x "$rig" ] || fail "no screenrig beside $tolvar"
export TOLVAR_NETLOOPBACK=1
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$dir"' EXIT

# waitfor FILE LINE SECONDS: polls the run's output for the line.
waitfor() {
    for ((i = 0; i < $3 * 10; i++)); do
        grep -qxF "$2" "$1" && return 0
        sleep 0.1
    done
    return 1
}

# pair SCREEN HOSTSTEPS JOINSTEPS [host options] -- [join options]: the host, then the joiner once the
# host waits for a player. Each run ends by itself (its script's last step, then a time limit).
pair() {
    local name=$1 hoststeps=$2 joinsteps=$3
    shift 3
    local hostopts=() joinopts=() side=host
    for a in "$@"; do
        if [ "$a" = "--" ]; then side=join; elif [ $side = host ]; then hostopts+=("$a"); else joinopts+=("$a"); fi
    done
    mkdir -p "$dir/$name" "$dir/$name/hsave" "$dir/$name/jsave"
    # shellcheck disable=SC2086
    python3 "$here/uitest/padscript.py" 15000 $hoststeps >"$dir/$name/host.script"
    # shellcheck disable=SC2086
    python3 "$here/uitest/padscript.py" 15000 $joinsteps >"$dir/$name/join.script"
    TOLVAR_SAVEDIR="$dir/$name/hsave" timeout 90 "$rig" --headless --screen "$name" --data "$data" --seed 1 \
        --input "$dir/$name/host.script" --frames "$dir/$name/h" --frame-select 100000 "${hostopts[@]}" \
        >"$dir/$name/host.txt" 2>"$dir/$name/host.err" &
    local host=$!
    pids+=($host)
    waitfor "$dir/$name/host.txt" "UITEST STATUS Waiting for player..." 60 ||
        { cat "$dir/$name/host.txt" "$dir/$name/host.err"; fail "$name: the host never waited for a player"; }
    TOLVAR_SAVEDIR="$dir/$name/jsave" timeout 80 "$rig" --headless --screen "$name" --data "$data" --seed 1 \
        --input "$dir/$name/join.script" --frames "$dir/$name/j" --frame-select 100000 "${joinopts[@]}" \
        >"$dir/$name/join.txt" 2>"$dir/$name/join.err" &
    local join=$!
    pids+=($join)
    wait_game "$name" || fail "$name: the joiner's screen never opened"
    wait $host $join
}
# The joiner hears the game within its start-up and three seconds more (the LAN type only).
wait_game() {
    local name=$1
    [ "$name" = netconnect ] || return 0
    waitfor "$dir/$name/join.txt" "UITEST SHOT 0 STATUS Offline" 60 || return 1
    for ((i = 0; i < 30; i++)); do
        grep -q "^UITEST GAME .*'s Game$" "$dir/$name/join.txt" && break
        sleep 0.1
    done
    grep -q "^UITEST GAME .*'s Game$" "$dir/$name/join.txt" || { cat "$dir/$name/join.txt"; fail "$name: the joiner's list never showed the game"; }
}
both() {
    for side in host join; do
        grep -qxF "UITEST $2" "$dir/$1/$side.txt" || { cat "$dir/$1/$side.txt"; fail "$1 ($side): no line '$2'"; }
    done
}

# Back while joining a machine that does not answer asks first; YES ends the attempt ("Offline").
inet="confirm wait:800 down confirm wait:800"
mkdir -p "$dir/abort/save" "$dir/abort/f"
python3 "$here/uitest/padscript.py" 15000 $inet down down confirm type:127.0.0.1 down down down down confirm \
    wait:1500 back wait:1500 up confirm wait:3000 back wait:2000 down down down confirm wait:2000 >"$dir/abort.script"
TOLVAR_SAVEDIR="$dir/abort/save" timeout 90 "$rig" --headless --screen netconnect --data "$data" --seed 1 \
    --input "$dir/abort.script" --frames "$dir/abort/f" --frame-select 100000 >"$dir/abort.txt" 2>"$dir/abort.err" ||
    { cat "$dir/abort.err"; fail "the abort run failed"; }
sed -n '/STATUS Joining/,$p' "$dir/abort.txt" | grep -v '^UITEST \(SHOT\|GAME\)' >"$dir/abort.seq"
printf '%s\n' "UITEST STATUS Joining..." "UITEST QUESTION CONNECTION IN PROGRESS. / ABORT CONNECT?" \
    "UITEST STATUS Offline" "UITEST NET offl" | cmp -s - "$dir/abort.seq" ||
    { cat "$dir/abort.txt"; fail "back while joining did not ask and end the attempt"; }

# Host: down to HOST. Joiner: down to JOIN and press it until the game is joined; later the line.
join="down down down down down down confirm wait:1000 confirm wait:1000 confirm wait:1000 confirm wait:1000 confirm"
pair netconnect "down down down down down confirm wait:26000" "$join wait:6000 type:HELLO.THERE wait:8000"
both netconnect "STATUS Online"
both netconnect "NET play"
n=$(grep -c "^UITEST CHAT .* : HELLO.THERE$" "$dir/netconnect/host.txt")
[ "$n" -eq 1 ] || { cat "$dir/netconnect/host.txt"; fail "the host's history has the joiner's line $n times"; }
grep -q "^UITEST CHAT [A-Z0-9 ._'-]* : HELLO.THERE$" "$dir/netconnect/join.txt" || { cat "$dir/netconnect/join.txt"; fail "the joiner's own line is not in its history"; }

# INTERNET by the TYPE row's pop-up; the host down to HOST, the joiner types the address and goes to JOIN.
pair netwait "$inet down down down down down confirm wait:26000" \
    "$inet down down confirm type:127.0.0.1 down down down down confirm wait:1000 confirm wait:1000 confirm wait:1000 confirm wait:14000" \
    --choice 2 -- --choice 0
both netwait "WAIT 0"
echo "connect, chat and the waiting dialog between two screens ok"
