#!/usr/bin/env bash
# The connect screens of screenrig on this machine (TOLVAR_NETLOOPBACK). Back while joining asks
# "ABORT CONNECT?" and YES returns to "Offline". Two runs at a time: a host that names its LAN game
# and hosts ("Waiting for player...") and a joiner whose GAMES list shows it; a host and a joiner over
# an INTERNET link to 127.0.0.1 (the LAN may carry other programs' games) that both go "Online", the
# watcher opening the chat screen on both, a line typed on the joiner reaching both histories as
# "<NAME> : <text>"; and the waiting dialog, where the host offers 2 and the joiner 0 and both are
# told 0.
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

# pair LABEL SCREEN HOSTSTEPS JOINSTEPS [host options] -- [join options]: the host, then the joiner
# once the host waits for a player. Each run ends by itself (its script's last step, then a time limit).
pair() {
    local name=$1 screen=$2 hoststeps=$3 joinsteps=$4
    shift 4
    local hostopts=() joinopts=() side=host
    for a in "$@"; do
        if [ "$a" = "--" ]; then side=join; elif [ $side = host ]; then hostopts+=("$a"); else joinopts+=("$a"); fi
    done
    mkdir -p "$dir/$name" "$dir/$name/hsave" "$dir/$name/jsave"
    # shellcheck disable=SC2086
    python3 "$here/uitest/padscript.py" 15000 $hoststeps >"$dir/$name/host.script"
    # shellcheck disable=SC2086
    python3 "$here/uitest/padscript.py" 15000 $joinsteps >"$dir/$name/join.script"
    TOLVAR_SAVEDIR="$dir/$name/hsave" timeout 90 "$rig" --headless --screen "$screen" --data "$data" --seed 1 \
        --input "$dir/$name/host.script" --frames "$dir/$name/h" --frame-select 100000 "${hostopts[@]}" \
        >"$dir/$name/host.txt" 2>"$dir/$name/host.err" &
    local host=$!
    pids+=($host)
    waitfor "$dir/$name/host.txt" "UITEST STATUS Waiting for player..." 60 ||
        { cat "$dir/$name/host.txt" "$dir/$name/host.err"; fail "$name: the host never waited for a player"; }
    TOLVAR_SAVEDIR="$dir/$name/jsave" timeout 80 "$rig" --headless --screen "$screen" --data "$data" --seed 1 \
        --input "$dir/$name/join.script" --frames "$dir/$name/j" --frame-select 100000 "${joinopts[@]}" \
        >"$dir/$name/join.txt" 2>"$dir/$name/join.err" &
    local join=$!
    pids+=($join)
    wait_game "$name" || fail "$name: the joiner's screen never opened"
    wait $host $join
}
# The LAN pair: the joiner hears the host's game within its start-up and three seconds more.
wait_game() {
    local name=$1
    [ "$name" = lan ] || return 0
    waitfor "$dir/$name/join.txt" "UITEST SHOT 0 STATUS Offline" 60 || return 1
    waitfor "$dir/$name/join.txt" "UITEST GAME $game" 3 || { cat "$dir/$name/join.txt"; fail "the joiner's list never showed $game"; }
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

# The LAN: the host names its game and hosts; the joiner's GAMES list shows it. (Other programs on
# the machine may announce games too, so the joining is done over an INTERNET link below.)
game="NET$$"
game=${game:0:10}
pair lan netconnect "down down confirm type:$game down down down confirm wait:20000" "wait:20000"

# INTERNET by the TYPE row's pop-up; the host down to HOST, the joiner types the address, goes to JOIN
# and presses it until joined. The watcher opens the chat screen on both; the joiner types a line.
hostinet="$inet down down down down down confirm"
joininet="$inet down down confirm type:127.0.0.1 down down down down confirm wait:1000 confirm wait:1000 confirm wait:1000 confirm"
pair chat netconnect "$hostinet wait:26000" "$joininet wait:6000 type:HELLO.THERE wait:8000"
both chat "STATUS Online"
both chat "NET play"
n=$(grep -c "^UITEST CHAT .* : HELLO.THERE$" "$dir/chat/host.txt")
[ "$n" -eq 1 ] || { cat "$dir/chat/host.txt"; fail "the host's history has the joiner's line $n times"; }
grep -q "^UITEST CHAT [A-Z0-9 ._'-]* : HELLO.THERE$" "$dir/chat/join.txt" || { cat "$dir/chat/join.txt"; fail "the joiner's own line is not in its history"; }

# The waiting dialog: the host offers 2, the joiner 0; both are told 0.
pair wait netwait "$hostinet wait:26000" "$joininet wait:14000" --choice 2 -- --choice 0
both wait "WAIT 0"
echo "connect, chat and the waiting dialog between two screens ok"
