#!/usr/bin/env bash
# A headless run leaves a settings file that is a valid save image; the next run loads it; a damaged
# file is refused, the defaults are applied and a good file is written again at shutdown.
set -u
tolvar=$1
data=$2
savedir=$(mktemp -d)
trap 'rm -rf "$savedir"' EXIT
export TOLVAR_SAVEDIR=$savedir
file="$savedir/TLVR2K SETTINGS.STG0"

fail() { echo "$1"; exit 1; }
run() { "$tolvar" --headless --verbose --data "$data" >/dev/null 2>"$savedir/stderr"; }

check_image() {
    [ -f "$file" ] || fail "no settings file after a run: $(ls -A "$savedir")"
    [ "$(stat -c %s "$file")" -eq 22186 ] || fail "settings file is $(stat -c %s "$file") bytes, not 22186"
    [ "$(head -c 4 "$file")" = "QX71" ] || fail "settings file does not start with the store's signature"
    [ -z "$(ls -A "$savedir" | grep -v -e '^TLVR2K SETTINGS.STG0$' -e '^stderr$')" ] || fail "stray files: $(ls -A "$savedir")"
}

run || fail "first run failed"
check_image
run || fail "second run failed"
grep -q "REFUSED" "$savedir/stderr" && fail "a good settings file was refused"
check_image

# Flip one byte inside the image: the sum no longer matches.
printf '\x55' | dd of="$file" bs=1 seek=100 conv=notrunc status=none
run || fail "run with a damaged settings file failed"
grep -q "SETTINGS FILE REFUSED" "$savedir/stderr" || fail "a damaged settings file was not reported"
check_image
run || fail "run after the repair failed"
grep -q "REFUSED" "$savedir/stderr" && fail "the rewritten settings file was refused"
echo "settings file written, loaded, and repaired after damage"
