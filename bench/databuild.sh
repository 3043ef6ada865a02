#!/usr/bin/env bash
# The data build's budget, measured in a build folder of its own:
#   clean        configure, then build the `data` target from nothing (the format layer, the
#                writers, and every writer step), without ccache;
#   writers      the writer steps' own share of that, from ninja's log;
#   incremental  the data rebuild after a match source changes (touches src/match/gameloop.cpp),
#                with the number of writer steps it ran (none is the target).
#   bench/databuild.sh [BUILDDIR [JOBS]]      (default: build-databench, 2 jobs)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-databench}
jobs=${2:-2}
now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

rm -rf "$dir"
start=$(now)
CCACHE_DISABLE=1 cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVAR_BENCH=OFF >/dev/null
CCACHE_DISABLE=1 cmake --build "$dir" -j "$jobs" --target data >"$dir/databuild-clean.log"
clean=$(seconds "$start" "$(now)")

# The files of the data set are the inputs of the `data` target (besides the writer programs); each writer step's start and end
# (milliseconds) stand on the lines of its files in .ninja_log.
files=$(ninja -C "$dir" -t query data | awk '/input:/ { on = 1; next } /outputs:/ { on = 0 } on && $1 !~ /^(CMakeFiles|tools)\// { print $1 }')
writers=$(awk 'NR == FNR { want[$1] = 1; next } ($4 in want) { step[$1 " " $2] = 1 }
               END { for (s in step) { split(s, t, " "); sum += t[2] - t[1] } printf "%.2f", sum / 1000 }' \
          <(echo "$files") <(grep -v '^#' "$dir/.ninja_log"))
count=$(echo "$files" | wc -l)

touch src/match/gameloop.cpp
start=$(now)
cmake --build "$dir" -j "$jobs" --target data >"$dir/databuild-incremental.log"
incremental=$(seconds "$start" "$(now)")
steps=$(grep -c '] Writing ' "$dir/databuild-incremental.log" || true)

echo "data set: $count files, $(du -sb "$dir/data" $(sed "s|^|$dir/|" <<<"$files") 2>/dev/null | awk '{ s += $1 } END { print s }') bytes"
echo "clean data build ($jobs jobs, no ccache): $clean s (writer steps: $writers s)"
echo "incremental data rebuild after touching src/match/gameloop.cpp: $incremental s, $steps writer steps"
