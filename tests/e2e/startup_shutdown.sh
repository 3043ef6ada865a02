#!/usr/bin/env bash
# A headless run starts every service in order, runs the main loop until no mode is set, shuts down
# in order and exits 0.
set -u
tolvar=$1
data=$2
out=$(mktemp)
trap 'rm -f "$out"' EXIT

"$tolvar" --headless --verbose --seed 7 --data "$data" >"$out" 2>/dev/null
rc=$?
if [ "$rc" -ne 0 ]; then
    echo "tolvar exited with $rc"
    cat "$out"
    exit 1
fi

expected='display: headless
start: memory size
start: MEM_init(&memstartup)
start: initfiledevices()
start: PIX_initpalettes()
start: GLIDE_load()
start: inithardware()
start: RAND_init(10)
start: TIMER_start(100)
start: initmathops()
start: TASK_init(16)
start: SND_init()
start: ARC_init(32)
start: showstartpicture(262, -1, 1)
start: startnetwork()
start: initcustomteams()
start: initsavestore()
start: PROF_init()
start: LIST_setoptions(20)
start: waitwhileinactive()
start: initcontrollers()
start: setcontrollermask(0x0C080000)
start: ARC_init(32)
start: TEXT_init()
start: choosefirststate()
start: SAVE_loadsettings()
start: start picture wait
start: playclip(2, 4, -1, -1)
start: PIX_init(1000)
start: PLAT_crashinstall()
start: waitwhileinactive()
run: main loop
run: main loop ran 0 ticks
stop: PLAT_crashremove()
stop: PIX_shutdown()
stop: stopnetwork()
stop: SAVE_savesettings()
stop: freecustomteams()
stop: DEV_shutdown()
stop: TASK_shutdown()
stop: shutdownhardware()
stop: SAVE_shutdown()
stop: ARC_shutdown()
stop: FILE_shutdown()
stop: PROF_shutdown()
stop: TEXT_shutdown()
stop: ROST_close()
stop: killmathops()
stop: PIX_killpalettes()
stop: SND_stop()
stop: RAND_shutdown()
stop: MEM_flushdeferred()
stop: MEM_shutdown()
stop: TIMER_stop()
stop: APP_destroywindow()'

if [ "$(cat "$out")" != "$expected" ]; then
    echo "start-up and shutdown steps differ from the expected order:"
    diff <(echo "$expected") "$out"
    exit 1
fi
echo "start-up and shutdown in order, exit 0"
