#!/usr/bin/env bash
# The crowd reacts: over a few seeds, the loudness of the recorded match (RMS over 1 s windows) in the
# 6 s after each touchdown's WAV frame, as the trace gives it, is above the match's median window for
# every touchdown, and at least 6 dB above it on average. No window of any match clips.
source "$(dirname "$0")/common.bash"
command -v perl >/dev/null || { echo "no perl"; exit 77; }

seeds="3 13"
for seed in $seeds; do
    "$tolvar" --headless --demo --seed "$seed" --data "$data" --wav "$dir/$seed.wav" --trace "$dir/$seed.trace" \
        >"$dir/$seed.out" 2>"$dir/$seed.err" &
done
wait
for seed in $seeds; do
    grep -q '^FINAL ' "$dir/$seed.out" || { cat "$dir/$seed.err"; fail "seed $seed: the match did not end"; }
    # The touchdowns' WAV frames, one a line.
    sed -n 's/^tick=[0-9]* frame=[0-9]* wav=\([0-9]*\) score SCORE .* touchdown$/\1/p' "$dir/$seed.trace" >"$dir/$seed.td"
done
[ "$(cat "$dir"/*.td | wc -l)" -gt 0 ] || fail "no touchdown in the seeds $seeds"

DIR="$dir" perl -e '
    use strict;
    my ($total, $count, $low, $clipped) = (0, 0, 0, 0);
    foreach my $seed (@ARGV) {
        my $dir = $ENV{DIR};
        open(my $in, "<:raw", "$dir/$seed.wav") or die "no wav for seed $seed";
        my $header;
        read($in, $header, 44) == 44 or die "short wav";
        my ($rate, $channels) = (unpack("V", substr($header, 24, 4)), unpack("v", substr($header, 22, 2)));
        die "seed $seed: $rate Hz, $channels channels" unless ($rate == 22050 || $rate == 44100) && $channels == 2;
        my @windows;
        my $buffer;
        while (read($in, $buffer, $rate * 4) == $rate * 4) {
            # Loudness from every other frame, both channels; clipping from every sample.
            my $sum = 0;
            my @v = unpack("(s<s<x4)*", $buffer);
            $sum += $_ * $_ foreach @v;
            push @windows, sqrt($sum / @v) + 1;
            while ($buffer =~ /\xff\x7f|\x00\x80|\x01\x80/g) {
                if (pos($buffer) % 2 == 0) { $clipped++; last; }
            }
        }
        my @sorted = sort { $a <=> $b } @windows;
        my $median = $sorted[int(@sorted / 2)];
        open(my $td, "<", "$dir/$seed.td") or die;
        while (my $frame = <$td>) {
            my $first = int($frame / $rate);
            my $best = 0;
            for my $w ($first .. $first + 5) { $best = $windows[$w] if $w < @windows && $windows[$w] > $best; }
            my $db = 20 * log($best / $median) / log(10);
            printf("seed %s: touchdown at %.1f s: %+.1f dB over the median window\n", $seed, $frame / $rate, $db);
            $low++ if $db <= 0;
            $total += $db;
            $count++;
        }
    }
    printf("average %+.1f dB over %d touchdowns; %d windows clipped\n", $total / $count, $count, $clipped);
    exit(($low == 0 && $total / $count >= 6 && $clipped == 0) ? 0 : 1);
' $seeds || fail "the crowd does not react to every touchdown, or the sound clips"
exit 0
