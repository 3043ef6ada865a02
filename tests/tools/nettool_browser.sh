#!/bin/bash
# Two processes on one machine: one advertises a game, the other browses. The browser must list
# "NAME<tab><tab>UDP:<an address of this machine>:1791" within 3 s of starting, and lose it within
# about one pass (500 ms) after the host withdraws. Usage: nettool_browser.sh NETTOOL
set -u
nettool=$1
work=$(mktemp -d)
trap 'kill $host $browser 2>/dev/null; rm -rf "$work"' EXIT
export TOLVAR_NETLOOPBACK=1

"$nettool" advertise HOSTGAME 5 > "$work/host" &
host=$!
sleep 1
"$nettool" browse 7 'IPX\tUDP' 0 > "$work/browse" &
browser=$!
wait $host $browser
cat "$work/host" "$work/browse"

addresses=" 127.0.0.1 $(hostname -I 2>/dev/null) "
awk -v addresses="$addresses" '
  FILENAME ~ /host$/ && $2 == "withdrawn" { withdrawn = substr($1, 2) + 0; next }
  FILENAME ~ /host$/ { next }
  /^@/ { at = substr($1, 2) + 0; if ($2 == "started") started = at; else lines = $2 + 0; if (lines == 0 && seen && !lost) lost = at; next }
  /^HOSTGAME\t\tUDP:.*:1791$/ {
    split($0, f, "\t"); split(f[3], a, ":")
    if (index(addresses, " " a[2] " ") && !seen) seen = at
  }
  END {
    if (!started || !seen) { print "FAIL: the game was never listed"; exit 1 }
    if (seen - started > 3000) { print "FAIL: listed after " seen - started " ms"; exit 1 }
    if (!withdrawn || !lost) { print "FAIL: the game was not dropped after its withdrawal"; exit 1 }
    if (lost - withdrawn > 1000) { print "FAIL: dropped " lost - withdrawn " ms after the withdrawal"; exit 1 }
    print "listed after " seen - started " ms, dropped " lost - withdrawn " ms after the withdrawal"
  }' "$work/host" "$work/browse"
