#!/usr/bin/env bash
# Counts the instructions that one whole run of tavrik-decoder executes, all threads together,
# under valgrind's callgrind: unlike wall time on a shared machine, the count comes out the same
# run after run whatever the load. Prints the count (Ir) and, with --functions, the functions that
# execute the most.
# Usage: bench/instructions.sh [--functions] PROGRAM ARGUMENTS...
#   e.g. bench/instructions.sh build/rel/app/tavrik-decoder --json /tmp/out.jsonl /tmp/pass-15000.kss
set -euo pipefail
functions=0
if [ "${1:-}" = --functions ]; then
    functions=1
    shift
fi
[ $# -ge 2 ] || { sed -n '2,7p' "$0" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrik-callgrind.XXXXXX")
trap 'rm -rf "$work"' EXIT

valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" > /dev/null 2> "$work/valgrind.txt" || {
    cat "$work/valgrind.txt" >&2
    exit 1
}
# One file per thread is not asked for, so the totals line covers every thread.
awk '/^totals:/ {print "Ir " $2}' "$work/callgrind.out"
if [ "$functions" -eq 1 ]; then
    callgrind_annotate --inclusive=no "$work/callgrind.out" 2> /dev/null | sed -n '/^Ir/,$p' | head -n 30
fi
