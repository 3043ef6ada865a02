#!/usr/bin/env bash
# A seeded headless demo with --frames, --wav and --trace writes the selected frames as 640x480 PNG
# files, its soundtrack and its trace, the same bytes on every run, and plays the same match as without
# them: drawing never reaches the match. A whole match with every frame drawn takes minutes: the frames
# are bounded (the sanitizer build runs the same whole match with sound and frames).
source "$(dirname "$0")/common.bash"

seed=11
# The three matches side by side: under the sanitizers each takes minutes.
"$tolvar" --headless --demo --seed "$seed" --data "$data" >"$dir/plain.txt" 2>/dev/null &
plain=$!
pids=()
# Run b's folder does not exist yet: the game makes it.
mkdir "$dir/a"
for run in a b; do
    "$tolvar" --headless --demo --seed "$seed" --data "$data" --frames "$dir/$run" --frame-select 0-1200/150 \
        --wav "$dir/$run.wav" --trace "$dir/$run.trace" >"$dir/$run.txt" 2>/dev/null &
    pids+=($!)
done
wait $plain || fail "plain run failed"
for i in 0 1; do
    run=$([ $i -eq 0 ] && echo a || echo b)
    wait "${pids[$i]}" || fail "run $run with frames exited with $?"
    cmp -s "$dir/plain.txt" "$dir/$run.txt" || fail "run $run: the box score changed with --frames"
done
files=$(cd "$dir/a" && ls)
expected=$(printf 'frame-%06d.png\n' 0 150 300 450 600 750 900 1050 1200)
[ "$files" = "$expected" ] || fail "frames written: $files"
for f in $files; do
    # The PNG signature, then IHDR with width 640 and height 480.
    header=$(od -An -tx1 -N24 "$dir/a/$f" | tr -d ' \n')
    [ "$header" = "89504e470d0a1a0a0000000d4948445200000280000001e0" ] || fail "$f is not a 640x480 PNG: $header"
    cmp -s "$dir/a/$f" "$dir/b/$f" || fail "$f differs between two runs"
done
# The whole match's sound and trace, the same bytes twice; the trace reaches the final score.
[ "$(stat -c %s "$dir/a.wav")" -gt 1000000 ] || fail "the WAV holds only $(stat -c %s "$dir/a.wav") bytes"
cmp -s "$dir/a.wav" "$dir/b.wav" || fail "the WAV differs between two runs"
cmp -s "$dir/a.trace" "$dir/b.trace" || { diff "$dir/a.trace" "$dir/b.trace" | head; fail "the trace differs between two runs"; }
final=$(grep -E '^(SCORE|END) ' "$dir/plain.txt" | tail -1)
[ "$(grep -E ' (score|period) ' "$dir/a.trace" | tail -1 | sed 's/^.* \(score\|period\) //')" = "$final" ] ||
    fail "the trace does not end with the match's last score or period: $final"

# A bad frame list is a usage error.
"$tolvar" --headless --demo --seed "$seed" --data "$data" --frames "$dir/a" --frame-select 5-2 >/dev/null 2>&1
rc=$?
[ "$rc" -eq 2 ] || fail "a bad --frame-select exited with $rc"
echo "frames ok"
