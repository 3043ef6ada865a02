#!/usr/bin/env bash
# The sound and the trace of a headless demo match: --wav writes a stereo WAV of the whole match, the
# same bytes for the same seed and others for another seed; --trace writes the same lines for the
# same seed, with every score and period end of the match; neither, nor --nosound, changes what the
# match prints.
source "$(dirname "$0")/common.bash"

run() {
    local name=$1
    shift
    "$tolvar" --headless --demo --data "$data" "$@" >"$dir/$name.out" 2>"$dir/$name.err" || {
        cat "$dir/$name.err"
        fail "$name: tolvar exited with $?"
    }
}
run plain --seed 6 &
run nosound --seed 6 --nosound &
run wav1 --seed 6 --wav "$dir/1.wav" --trace "$dir/1.trace" &
run wav2 --seed 6 --wav "$dir/2.wav" --trace "$dir/2.trace" &
run other --seed 8 --wav "$dir/other.wav" &
run tracenosound --seed 6 --nosound --trace "$dir/nosound.trace" &
wait

for name in nosound wav1 wav2 tracenosound; do
    cmp -s "$dir/plain.out" "$dir/$name.out" || { diff "$dir/plain.out" "$dir/$name.out" | head; fail "$name printed another match"; }
done
grep -q '^FINAL ' "$dir/plain.out" || fail "the match did not end"

# RIFF header: PCM, two channels, 16 bits; the data fills the file.
header=$(od -An -tu4 -j 24 -N 4 "$dir/1.wav" | tr -d ' ')
channels=$(od -An -tu2 -j 22 -N 2 "$dir/1.wav" | tr -d ' ')
bits=$(od -An -tu2 -j 34 -N 2 "$dir/1.wav" | tr -d ' ')
datasize=$(od -An -tu4 -j 40 -N 4 "$dir/1.wav" | tr -d ' ')
size=$(stat -c %s "$dir/1.wav")
[ "$channels" -eq 2 ] && [ "$bits" -eq 16 ] || fail "the WAV has $channels channels of $bits bits"
# The virtual device stands for the machine class whose default quality is 22050 Hz.
[ "$header" -eq 22050 ] || fail "the WAV plays at $header Hz"
[ "$datasize" -eq $((size - 44)) ] || fail "the WAV's data size $datasize does not fill its $size bytes"
# The whole match: at least the four periods' game time at the match's pace (over 10 minutes).
[ "$datasize" -gt $((header * 4 * 600)) ] || fail "the WAV holds only $datasize bytes"
cmp -s "$dir/1.wav" "$dir/2.wav" || fail "the same seed wrote two different WAVs"
cmp -s "$dir/1.wav" "$dir/other.wav" && fail "seeds 6 and 8 wrote the same WAV"

cmp -s "$dir/1.trace" "$dir/2.trace" || { diff "$dir/1.trace" "$dir/2.trace" | head; fail "the same seed wrote two different traces"; }
# Every score and period end the match printed is in the trace, in order, with its stamps.
grep -E '^(SCORE|END) ' "$dir/plain.out" >"$dir/printed"
sed -n 's/^tick=[0-9]* frame=[0-9]* wav=[0-9]* \(score\|period\) //p' "$dir/1.trace" >"$dir/traced"
cmp -s "$dir/printed" "$dir/traced" || { diff "$dir/printed" "$dir/traced" | head; fail "the trace's scores differ from the printed ones"; }
grep -q '^tick=[0-9]* frame=[0-9]* wav=[0-9]* effect slot=[0-9]* volume=[0-9]* pan=[0-9]* note=60$' "$dir/1.trace" ||
    fail "no effect in the trace"
grep -q '^tick=[0-9]* frame=[0-9]* wav=[0-9]* crowd event=3$' "$dir/1.trace" || fail "no crowd reaction in the trace"
# The main camera's modes and view kinds and the telecast's styles are in the trace.
grep -qE '^tick=[0-9]+ frame=[0-9]+ wav=[0-9]+ camera (cut|glide|kind) mode=[0-9]+ param=-?[0-9]+ kind=[0-9]+ choice=[0-9]+$' "$dir/1.trace" ||
    fail "no camera mode in the trace"
grep -qE '^tick=[0-9]+ frame=[0-9]+ wav=[0-9]+ camera style=[0-9]+ kind=[0-9]+$' "$dir/1.trace" || fail "no telecast style in the trace"
# Without sound the trace has no WAV frames and no sound, only what is not sound (scores, period ends,
# cameras, penalty panels, play calling, replays, the coin toss, report boxes, the drive banner, knocked
# pylons, flying helmets, the snaps, passes and tackles, banners and message boxes, celebrations,
# dances, substitutes and the match's weather).
grep -vqE '^tick=[0-9]+ frame=[0-9]+ (score|period|camera|isocam|penalty|pcall|replay|cointoss|report|drive|pylon|helmet|snap|pass|tackle|banner|msgbox|celebrate|dance|substitute|weather) ' "$dir/nosound.trace" && fail "a silent run traced sound"
[ "$(grep -cE ' (score|period) ' "$dir/nosound.trace")" -eq "$(wc -l <"$dir/printed")" ] || fail "a silent run's trace misses scores"
# Stamps never run backwards.
awk '{ split($1, t, "="); split($2, f, "="); if (t[2] < lt || f[2] < lf) bad = 1; lt = t[2]; lf = f[2] } END { exit bad }' \
    "$dir/1.trace" || fail "the trace's stamps run backwards"
exit 0
