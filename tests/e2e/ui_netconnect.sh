#!/usr/bin/env bash
# The connect screens of screenrig on this machine (TOLVAR_NETLOOPBACK). Each script waits at its
# await steps for what the screen prints, and each run is ended once what it shows has been checked.
# Back while joining asks "ABORT CONNECT?" and YES returns to "Offline". The chat box shows the last
# lines and scrolls, and a click gives it the focus; the chat screen's pad items reopen it for the
# pads they show. Then two runs at a time: a host that names its LAN game and hosts
# ("Waiting for player...") and a joiner whose GAMES list shows it; a host and a joiner over an INTERNET link to 127.0.0.1 (the LAN may carry other programs'
# games), the joiner first with another password (both told "Error: Invalid password", the host
# waiting again), then with the host's: both go "Online", the watcher opens the chat screen on both,
# the host sends a line and closes its chat screen, the joiner's line reaches both histories as
# "<NAME> : <text>" and the host's watcher shows the unread line; and the waiting dialog, where the
# host offers 2 and the joiner 0 and both are told 0; while a waiting dialog waits the pointer
# reaches nothing beneath it. Last, a joiner killed while linked: the host
# notices the silent link and its watcher closes the network.
set -u
source "$(dirname "$0")/common.bash"
rig="$(dirname "$tolvar")/screenrig"
here="$(cd "$(dirname "$0")" && pwd)"
[ -x "$rig" ] || fail "no screenrig beside $tolvar"
export TOLVAR_NETLOOPBACK=1
pids=()
# KEEP=1 keeps the runs' folder (its name is printed).
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; if [ -n "${KEEP:-}" ]; then echo "kept $dir"; else rm -rf "$dir"; fi' EXIT
# Time limits of the waits for a line, in seconds: generous for a loaded machine or a sanitizer
# build; a run that passes never waits them out.
limit=${LIMIT:-60}
# The screens open network links, so they run on the real clock (both sides keep the same time),
# here 4 times real speed; each pad step (of that clock) leaves the screens time to follow.
rate=${RATE:-4}
step=${STEP:-600}

# waitfor FILE PATTERN SECONDS: polls the run's output for a line matching the pattern (grep -E).
waitfor() {
    for ((i = 0; i < $3 * 10; i++)); do
        grep -qsE "$2" "$1" && return 0
        sleep 0.1
    done
    return 1
}

# script NAME SIDE STEP...: writes the run's input script (in the background: all are written first).
script() {
    local name=$1 side=$2
    shift 2
    mkdir -p "$dir/$name/$side"
    python3 "$here/uitest/padscript.py" 0 "await:SCREEN RUN" step:$step "$@" >"$dir/$name/$side.script" &
}
# start NAME SIDE SCREEN [rig options]: the run in the background; its output NAME/SIDE.txt.
start() {
    local name=$1 side=$2 screen=$3
    shift 3
    TOLVAR_SAVEDIR="$dir/$name/$side" timeout 120 "$rig" --headless --clockrate $rate --screen "$screen" --data "$data" --seed 1 \
        --input "$dir/$name/$side.script" --frames "$dir/$name/$side" --frame-select 100000 "$@" \
        >"$dir/$name/$side.txt" 2>"$dir/$name/$side.err" &
    pids+=($!)
    eval "pid_${name}_$side=$!"
}
# expect NAME SIDE PATTERN WHAT: waits for the line or fails with the run's output.
expect() {
    waitfor "$dir/$1/$2.txt" "$3" $limit || { cat "$dir/$1/$2.txt" "$dir/$1/$2.err"; fail "$1 ($2): $4"; }
}
# section NAME: runs the function check_NAME (its screens, its waits and checks) in a subshell that
# ends its screens however it ends, three times at most while it fails. A scripted press is let go
# at the screen's first read of it; a sanitizer build on a loaded machine draws frames slower than
# its clock, so a read may come between two latches of the controllers and the press be lost (or a
# click's pointer motion be divided by the seconds the mouse was idle). A fault fails every time.
section() {
    local name=$1 attempt
    for attempt in 1 2 3; do
        (trap 'finish '"$name" EXIT; "check_$name") && return 0
        echo "$name: attempt $attempt failed"
    done
    exit 1
}
# finish NAME: ends the pair's runs.
finish() {
    local p side
    for side in host join; do
        p=$(eval echo "\${pid_${1}_$side:-}")
        [ -n "$p" ] && kill "$p" 2>/dev/null && wait "$p" 2>/dev/null
    done
    return 0
}

# TYPE row's pop-up down to INTERNET; the host then down to HOST, the joiner types the address.
inet="confirm wait:900 down confirm wait:900"
game="NET$$"
game=${game:0:10}
script abort host $inet down down confirm type:127.0.0.1 down down down down confirm \
    "await:STATUS Joining" back await:QUESTION up confirm
# Back to the hub, its CHAT row; in the chat screen for a pad pair nine lines typed and the box
# scrolled up a row while the entry line has the focus; a click on the box (390, 150) gives it the
# focus and it scrolls up one more row; a click on the entry line (390, 252) gives the focus back and
# a tenth line is typed (it goes as L10A: the first up, with the entry focused, stepped the entry's
# blank to A too; the second, with the box focused, left it); then the third pad's item, then in the screen for that pad the second
# pair's item (both items sit at 414, 317).
script pads host back down confirm "await:PANE chat pair" wait:1500 type:L1 type:L2 type:L3 type:L4 type:L5 type:L6 \
    type:L7 type:L8 type:L9 "await:PLAYER : L9" up "await:CHATBOX PLAYER : L2" click:390,150 "await:CHATFOCUS box" \
    up "await:CHATBOX PLAYER : L1" click:390,252 "await:CHATFOCUS entry" type:L10 "await:PLAYER : L10A" \
    click:414,317 "await:PANE chat onepad" click:414,317 "await:PANE chat pair pads 12"
script lan host down down confirm "type:$game" down down down confirm
script lan join
script chat host $inet down down down down confirm type:PASSA down confirm "await:Waiting for player" \
    "await:Error: Invalid password" "await:Waiting for player" "await:PANE chat pair" wait:600 type:READY back
script chat join $inet down down confirm type:127.0.0.1 down down confirm type:PASSB down down confirm \
    "await:Error: Invalid password" up up confirm type:PASSA down down confirm wait:1000 confirm wait:1000 confirm wait:1500 confirm wait:2000 confirm \
    "await:PANE chat pair" "await: : READY" type:HELLO.THERE
script wait host $inet down down down down down confirm
script wait join $inet down down confirm type:127.0.0.1 down down down down confirm
script term host $inet down down down down down confirm
# The host's waiting dialog waits for a joiner that never answers: a click on the watcher's lamp
# (572, 458) asks nothing, back ends the wait with the own choice, then the same click asks.
script hot host $inet down down down down down confirm "await:PANE chat wait" wait:1200 click:572,458 wait:1500 back \
    "await:WAIT 2" click:572,458 "await:QUESTION"
script hot join $inet down down confirm type:127.0.0.1 down down down down confirm
script term join $inet down down confirm type:127.0.0.1 down down down down confirm
wait || fail "the input scripts could not be written"

# Back while joining a machine that does not answer asks first; YES ends the attempt ("Offline").
check_abort() {
    start abort host netconnect
    expect abort host "^UITEST QUESTION " "no question"
    # YES: the state and the status line go back (polled like waitfor).
    for ((i = 0; i < limit * 10; i++)); do
        awk '/^UITEST QUESTION/ {asked = 1} asked && /^UITEST NET offl$/ {net = 1} asked && /^UITEST STATUS Offline$/ {status = 1}
             END {exit !(net && status)}' "$dir/abort/host.txt" && break
        sleep 0.1
    done
    finish abort
    # (The network state's line may come before or after the status line that follows it.)
    sed -n '/STATUS Joining/,$p' "$dir/abort/host.txt" | grep -E '^UITEST (STATUS|QUESTION)' >"$dir/abort.seq"
    printf '%s\n' "UITEST STATUS Joining..." "UITEST QUESTION CONNECTION IN PROGRESS. / ABORT CONNECT?" \
        "UITEST STATUS Offline" | cmp -s - "$dir/abort.seq" && sed -n '/QUESTION/,$p' "$dir/abort/host.txt" | grep -qx "UITEST NET offl" ||
        { cat "$dir/abort/host.txt"; fail "back while joining did not ask and end the attempt"; }
}
section abort

# The chat box, a list of seven rows, shows the last lines typed and scrolls up a row; the chat
# screen's pad items reopen it for what they show: the third single pad (kind 4) in the screen for
# one pad, then the second pair (kinds 12) in the screen for a pair, each with the last lines.
check_pads() {
    start pads host netconnect
    expect pads host "^UITEST PANE chat pair pads 12$" "the pad items never reopened the chat screen"
    # The reopened screen's focus line follows its pane line: wait for it too before the run ends.
    for ((i = 0; i < limit * 10; i++)); do
        awk '/^UITEST PANE chat pair pads 12$/ {p = 1} p && /^UITEST CHATFOCUS / {f = 1} END {exit !f}' \
            "$dir/pads/host.txt" && break
        sleep 0.1
    done
    finish pads
    rows() { local r= n; for n in "$@"; do r+="${r:+|}PLAYER : L$n"; done; echo "UITEST CHATBOX $r"; }
    sed -n '/^UITEST CHAT PLAYER : L9$/,$p' "$dir/pads/host.txt" | grep -E '^UITEST (PANE chat|CHATBOX|CHATFOCUS)' >"$dir/pads.seq"
    printf '%s\n' "$(rows 3 4 5 6 7 8 9)" "$(rows 2 3 4 5 6 7 8)" "UITEST CHATFOCUS box" "$(rows 1 2 3 4 5 6 7)" \
        "UITEST CHATFOCUS entry" "$(rows 4 5 6 7 8 9 10A)" "UITEST PANE chat onepad pads 4" "UITEST CHATFOCUS entry" \
        "UITEST PANE chat pair pads 12" "UITEST CHATFOCUS entry" |
        cmp -s - "$dir/pads.seq" || { cat "$dir/pads/host.txt"; fail "the chat box or the pad items showed other rows, focus or pads"; }
}
section pads

# The LAN: the host names its game and hosts; the joiner, started beside it, shows it in its GAMES
# list within three seconds of both screens being up and the host waiting. (Other programs on the
# machine may announce games too, so the joining is done over an INTERNET link below.)
check_lan() {
    start lan host netconnect
    start lan join netconnect
    expect lan join "^UITEST SHOT 0 STATUS Offline$" "the joiner's screen never opened"
    expect lan host "^UITEST STATUS Waiting for player...$" "the host never waited for a player"
    waitfor "$dir/lan/join.txt" "^UITEST GAME $game$" 3 || { cat "$dir/lan/join.txt"; fail "the joiner's list never showed $game"; }
    finish lan
}
section lan

# INTERNET: the host has a password; the joiner's first attempt has another (both are told "Error:
# Invalid password" and the host waits again), then it has the host's and presses JOIN until it is
# linked (a press while joining does nothing).
check_chat() {
    start chat host netconnect
    expect chat host "^UITEST STATUS Waiting for player...$" "the host never waited for a player"
    start chat join netconnect
    for side in host join; do
        expect chat $side "^UITEST STATUS Error: Invalid password$" "no refused password"
        expect chat $side "^UITEST STATUS Online$" "never online"
        expect chat $side "^UITEST NET play$" "never in play"
        expect chat $side "^UITEST CHAT [A-Z0-9 ._'-]+ : HELLO.THERE$" "no line HELLO.THERE in the history"
    done
    expect chat join "^UITEST CHAT [A-Z0-9 ._'-]+ : READY$" "the host's line never arrived"
    finish chat
    # After the refused login the host waited for a player again.
    sed -n '/STATUS Error: Invalid password/,$p' "$dir/chat/host.txt" | grep -qx "UITEST STATUS Waiting for player..." ||
        { cat "$dir/chat/host.txt"; fail "the host did not wait again after the refused password"; }
    n=$(grep -c "^UITEST CHAT .* : HELLO.THERE$" "$dir/chat/host.txt")
    [ "$n" -eq 1 ] || { cat "$dir/chat/host.txt"; fail "the host's history has the joiner's line $n times"; }
    # The host's chat screen was closed after its line went and before the joiner's came: its watcher
    # then showed the line unread (the watcher looks every five frames, so it may follow the line).
    awk '/^UITEST CHAT .* : READY$/ {sent = 1} sent && /^UITEST PANE chat closed$/ {closed = 1}
         closed && /^UITEST WATCH 2$/ {ok = 1} END {exit !ok}' "$dir/chat/host.txt" ||
        { cat "$dir/chat/host.txt"; fail "the host's watcher never showed the unread line"; }
}
section chat

# The waiting dialog: the host offers 2, the joiner 0; both are told 0.
check_wait() {
    start wait host netwait --choice 2
    expect wait host "^UITEST STATUS Waiting for player...$" "the host never waited for a player"
    start wait join netwait --choice 0
    for side in host join; do expect wait $side "^UITEST WAIT 0$" "not told 0"; done
    finish wait
}
section wait

# While the host's waiting dialog waits, the pointer reaches only its chat box: a click on the
# watcher's lamp asks nothing; once back has ended the wait (the own choice 2), the same click asks.
check_hot() {
    start hot host netwait --choice 2
    expect hot host "^UITEST STATUS Waiting for player...$" "the host never waited for a player"
    start hot join netconnect
    expect hot host "^UITEST QUESTION " "the click on the lamp never asked once the wait had ended"
    finish hot
    # The pointer is kept to the box (part 30) from the dialog's opening to its end, then to the
    # watcher's panel (a whole panel, 255) again.
    sed -n '/^UITEST PANE chat wait/,$p' "$dir/hot/host.txt" | grep -E '^UITEST (WAIT|QUESTION|POINTERAREA)' | sed '/QUESTION/q' >"$dir/hot.seq"
    printf '%s\n' "UITEST POINTERAREA 30" "UITEST WAIT 2" "UITEST POINTERAREA 255" "UITEST QUESTION DO YOU REALLY WANT / TO DISCONNECT?" |
        cmp -s - "$dir/hot.seq" || { cat "$dir/hot/host.txt"; fail "the waiting dialog let the pointer reach the watcher beneath it"; }
}
section hot

# A joiner killed while linked sends nothing more: its link falls silent, which the host takes as
# the end after two minutes of its clock (30 s here). Its watcher then cleans up
# after the ended game in the front end: the network is closed ('offl', not left 'term') and the
# panel shows no link.
check_term() {
    start term host netconnect
    expect term host "^UITEST STATUS Waiting for player...$" "the host never waited for a player"
    start term join netconnect
    for side in host join; do expect term $side "^UITEST NET play$" "never in play"; done
    # The rig itself, not the timeout that runs it: a killed timeout would leave the rig running.
    for p in $(pgrep -P "$pid_term_join"); do kill -KILL "$p"; done
    wait "$pid_term_join" 2>/dev/null
    for ((i = 0; i < limit * 10; i++)); do
        awk '/^UITEST NET play$/ {up = 1} up && /^UITEST NET offl$/ {off = 1} up && /^UITEST WATCH 0$/ {none = 1}
             END {exit !(off && none)}' "$dir/term/host.txt" && break
        sleep 0.1
    done
    finish term
    awk '/^UITEST NET play$/ {up = 1} up && /^UITEST NET offl$/ {off = 1} up && /^UITEST WATCH 0$/ {none = 1}
         END {exit !(off && none)}' "$dir/term/host.txt" ||
        { cat "$dir/term/host.txt"; fail "the host never cleaned up after its killed peer"; }
}
section term

echo "connect, chat, the watcher and the waiting dialog between two screens ok"
