#!/usr/bin/env bash
# Decodes a KISS archive of 1,000,000 beacons (216 MB of beacons) to JSON Lines on one core and
# reports the peak memory and the rate; fails when it needs 60 MB or more, or decodes fewer than
# 300,000 beacons a second. The archive is generated into a temporary folder and removed after.
# Usage: bench/archive.sh BUILD_DIR [COUNT]   (a Release or RelWithDebInfo build)
set -euo pipefail
build=${1:-build/rel}
count=${2:-1000000}
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrik-archive.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$build/tools/make-samples" "$work" "$count" kss
archive="$work/pass-$count.kss"
ls -l "$archive"
# Read it once so that the disk does not time the first run.
cat "$archive" > /dev/null

/usr/bin/time -v -o "$work/time.txt" taskset -c 0 \
    "$build/app/tavrik-decoder" --json "$work/out.jsonl" "$archive"
lines=$(wc -l < "$work/out.jsonl")
rss_kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time.txt")
cpu=$(awk -F': ' '/User time|System time/ {s += $2} END {printf "%.2f", s}' "$work/time.txt")
# Every thread runs on core 0, so the time the core spent on the run is user + system time; on an
# idle core the wall time is the same, on a shared one it is longer.
rate=$(awk -v n="$lines" -v s="$cpu" 'BEGIN {printf "%d", n / s}')
echo "beacons written: $lines of $count"
echo "core 0 busy (user + system): $cpu s; wall time: $wall"
echo "rate: $rate beacons/s of core time"
echo "peak memory: $((rss_kib / 1024)) MB ($rss_kib KiB)"
status=0
[ "$lines" -eq "$count" ] || { echo "FAIL: not every beacon was written"; status=1; }
[ "$rss_kib" -lt $((60 * 1024)) ] || { echo "FAIL: peak memory of 60 MB or more"; status=1; }
[ "$rate" -ge 300000 ] || { echo "FAIL: fewer than 300,000 beacons/s"; status=1; }
exit $status
