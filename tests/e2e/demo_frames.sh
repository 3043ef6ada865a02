#!/usr/bin/env bash
# A seeded headless demo with --frames writes the selected frames as 640x480 PNG files, the same
# bytes on every run, and plays the same match as without them: drawing never reaches the match.
set -u
tolvar=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "$1"
    exit 1
}

seed=5
# The three matches side by side: under the sanitizers each takes minutes.
"$tolvar" --headless --demo --seed "$seed" --data "$data" >"$work/plain.txt" 2>/dev/null &
plain=$!
pids=()
# Run b's folder does not exist yet: the game makes it.
mkdir "$work/a"
for run in a b; do
    "$tolvar" --headless --demo --seed "$seed" --data "$data" --frames "$work/$run" --frame-select 0-600/100 \
        >"$work/$run.txt" 2>/dev/null &
    pids+=($!)
done
wait $plain || fail "plain run failed"
for i in 0 1; do
    run=$([ $i -eq 0 ] && echo a || echo b)
    wait "${pids[$i]}" || fail "run $run with frames exited with $?"
    cmp -s "$work/plain.txt" "$work/$run.txt" || fail "run $run: the box score changed with --frames"
done
files=$(cd "$work/a" && ls)
expected=$(printf 'frame-%06d.png\n' 0 100 200 300 400 500 600)
[ "$files" = "$expected" ] || fail "frames written: $files"
for f in $files; do
    # The PNG signature, then IHDR with width 640 and height 480.
    header=$(od -An -tx1 -N24 "$work/a/$f" | tr -d ' \n')
    [ "$header" = "89504e470d0a1a0a0000000d4948445200000280000001e0" ] || fail "$f is not a 640x480 PNG: $header"
    cmp -s "$work/a/$f" "$work/b/$f" || fail "$f differs between two runs"
done

# A bad frame list is a usage error.
"$tolvar" --headless --demo --seed "$seed" --data "$data" --frames "$work/a" --frame-select 5-2 >/dev/null 2>&1
rc=$?
[ "$rc" -eq 2 ] || fail "a bad --frame-select exited with $rc"
echo "frames ok"
