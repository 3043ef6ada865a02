#!/usr/bin/env bash
# One writer of the data builder, run by hand into a folder of its own: it writes the same bytes as
# the data set the build uses; and a run the build cannot take as done (here: a file declared that
# the writer does not make) fails and leaves the files of an earlier run as they were, with no
# temporary behind.
#   datawriter.sh PROGRAM DATADIR OUTPUT...   (outputs relative to DATADIR, the disc's below data/)
set -u
program=$1
data=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$1"; exit 1; }

expect=()
for out in "$@"; do expect+=(--expect "$work/$out"); done

# Earlier outputs, and a temporary an interrupted run left.
for out in "$@"; do
    mkdir -p "$(dirname "$work/$out")"
    echo "earlier run" >"$work/$out"
    echo "cut short" >"$work/$out.tmp"
done
if "$program" "${expect[@]}" --expect "$work/never.dat" "$work" "$work/data" 2>"$work/stderr"; then
    fail "a writer whose files differ from the declared ones succeeded"
fi
grep -q "not written: .*never.dat" "$work/stderr" || fail "no reason given: $(cat "$work/stderr")"
for out in "$@"; do
    [ "$(cat "$work/$out")" = "earlier run" ] || fail "$out was replaced by a failed run"
    [ ! -e "$work/$out.tmp" ] || fail "$out.tmp left behind by a failed run"
done

"$program" --cache "$work/cache" "${expect[@]}" "$work" "$work/data" || fail "the writer failed"
for out in "$@"; do
    cmp "$work/$out" "$data/$out" || fail "$out differs from the data set in $data"
    [ ! -e "$work/$out.tmp" ] || fail "$out.tmp left behind"
done
echo "$(basename "$program"): $* written as in $data"
