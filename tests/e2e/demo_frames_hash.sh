#!/usr/bin/env bash
# The frames of a seeded headless demo are the same bytes in every build: the optimised build and the
# sanitizer build run this script and compare with the same stored digest. A change that is meant to
# change the pictures updates the digest (the script prints the new one).
set -u
tolvar=$1
data=$2
work=$(mktemp -d)
# Its own save folder: a settings file another test left in the program folder changes the pictures.
save=$(mktemp -d)
trap 'rm -rf "$work" "$save"' EXIT
export TOLVAR_SAVEDIR=$save

expected=4cf36146545342b55d392914c94dade8d6aff05b8321f2cd06ad9592eaefd411
"$tolvar" --headless --demo --seed 7 --data "$data" --frames "$work" --frame-select 0-300/150 >/dev/null 2>&1 ||
    { echo "the demo with frames exited with $?"; exit 1; }
files=$(cd "$work" && ls)
[ "$files" = "$(printf 'frame-%06d.png\n' 0 150 300)" ] || { echo "frames written: $files"; exit 1; }
digest=$(cd "$work" && sha256sum $files | sha256sum | cut -d' ' -f1)
[ "$digest" = "$expected" ] || { echo "frame digest $digest, stored $expected"; exit 1; }
echo "frames digest ok"
