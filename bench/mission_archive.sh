#!/usr/bin/env bash
# Times the mission archive on a KISS recording of 1,000,000 beacons from the sample generator:
# the import into a new archive, the same import again, the archive's size per beacon, and the
# export of the whole archive to JSON Lines, and beside it its alarms and events (--alarms, with the
# limits of limits.example.ini) and the station report (--stations). Reports the wall time, rate and
# peak memory of each run (rates by wall time: on a machine shared with other work they come out
# lower) and fails when an import makes fewer than 150,000 beacons/s, a second import fewer than
# 300,000/s, the export fewer than 300,000/s, any run needs 100 MB or more, the archive takes more
# than 300 bytes per beacon, or --alarms or --stations takes 1 s or more longer than --json.
# Everything is made in a temporary folder and removed after.
# Usage: bench/mission_archive.sh BUILD_DIR [COUNT]   (a Release or RelWithDebInfo build)
set -euo pipefail
build=${1:-build/rel}
count=${2:-1000000}
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrik-mission.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$build/tools/make-samples" "$work" "$count" kss
recording="$work/pass-$count.kss"
archive="$work/mission.db"
# Read it once so that the disk does not time the first run.
cat "$recording" > /dev/null
status=0

# timed NAME MIN_RATE COMMAND...: runs the command under /usr/bin/time and checks its rate and memory.
timed() {
    local name=$1 min_rate=$2
    shift 2
    /usr/bin/time -v -o "$work/time.txt" "$@" 2> "$work/err.txt" > /dev/null
    local rss_kib wall seconds rate cpu
    rss_kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
    cpu=$(awk -F': ' '/User time|System time/ {s += $2} END {printf "%.2f", s}' "$work/time.txt")
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time.txt")
    seconds=$(awk -v w="$wall" 'BEGIN {n = split(w, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s}')
    rate=$(awk -v n="$count" -v s="$seconds" 'BEGIN {printf "%d", n / s}')
    last_seconds=$seconds
    printf '%-10s %6s s wall (%5s s user + system)  %7d beacons/s  peak %3d MB  %s\n' "$name" "$seconds" "$cpu" \
        "$rate" $((rss_kib / 1024)) "$(tail -n 1 "$work/err.txt")"
    [ "$rate" -ge "$min_rate" ] || { echo "FAIL: $name makes fewer than $min_rate beacons/s"; status=1; }
    [ "$rss_kib" -lt $((100 * 1024)) ] || { echo "FAIL: $name needs 100 MB or more"; status=1; }
}

timed import 150000 "$build/app/tavrik-decoder" --archive "$archive" "$recording"
timed re-import 300000 "$build/app/tavrik-decoder" --archive "$archive" "$recording"
bytes=$(stat -c %s "$archive")
per_beacon=$((bytes / count))
echo "archive    $bytes bytes, $per_beacon bytes per beacon with one reception"
[ "$per_beacon" -le 300 ] || { echo "FAIL: more than 300 bytes per beacon"; status=1; }
timed export 300000 "$build/app/tavrik-decoder" --archive "$archive" --json "$work/out.jsonl"
lines=$(wc -l < "$work/out.jsonl")
[ "$lines" -eq "$count" ] || { echo "FAIL: $lines of $count beacons exported"; status=1; }
json_seconds=$last_seconds
here=$(cd "$(dirname "$0")/.." && pwd)
timed alarms 300000 "$build/app/tavrik-decoder" --limits "$here/limits.example.ini" --archive "$archive" \
    --alarms "$work/alarms.jsonl"
echo "alarms     $(wc -l < "$work/alarms.jsonl") lines; --alarms $last_seconds s beside --json $json_seconds s"
awk -v a="$last_seconds" -v j="$json_seconds" 'BEGIN {exit !(a <= j + 1)}' ||
    { echo "FAIL: --alarms takes more than 1 s longer than --json"; status=1; }
timed stations 0 "$build/app/tavrik-decoder" --archive "$archive" --stations "$work/stations.jsonl"
stations=$(wc -l < "$work/stations.jsonl")
echo "stations   $stations station lines; --stations minus --json: $(awk -v a="$last_seconds" -v b="$json_seconds" 'BEGIN {printf "%.2f", a - b}') s"
awk -v a="$last_seconds" -v b="$json_seconds" 'BEGIN {exit !(a < b + 1)}' ||
    { echo "FAIL: --stations takes 1 s or more longer than the JSON export"; status=1; }
exit $status
