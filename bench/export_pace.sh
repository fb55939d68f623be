#!/usr/bin/env bash
# The four file exports of one KISS recording timed side by side with hyperfine: --json, --csv,
# --influx and --hexdump, each alone, of COUNT beacons (default 300,000) that the sample generator
# writes into a temporary folder, removed afterwards. Prints hyperfine's table, each export's time
# as a multiple of --json's, and the load of the machine before and after, since other work on it
# skews the times; exits with 1 when an export takes twice --json's time or more. Each run starts
# after a sync: the hundreds of megabytes the run before left for the kernel to write back would
# otherwise throttle the next run's writes, the more the larger its output (--influx writes 2.7
# times the bytes of --json).
# Usage: bench/export_pace.sh BUILD_DIR [COUNT [RUNS]]
#   e.g. bench/export_pace.sh build/dev
set -euo pipefail
[ $# -ge 1 ] || { sed -n '2,8p' "$0" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
count=${2:-300000}
runs=${3:-5}
bash "$root/tools/install-packages.sh" hyperfine
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrik-export-pace.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$build/tools/make-samples" "$work" "$count" kss
program=$build/app/tavrik-decoder
recording=$work/pass-$count.kss
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
hyperfine --warmup 1 --runs "$runs" -N --prepare sync --export-csv "$work/times.csv" \
    -n json "$program --json $work/out.jsonl $recording" \
    -n csv "$program --csv $work/out.csv $recording" \
    -n influx "$program --influx $work/out.influx $recording" \
    -n hexdump "$program --hexdump $work/out.hex $recording"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
# Columns: command, mean, stddev, median, user, system, min, max; json comes first.
awk -F, 'NR == 2 {json = $2} NR > 1 {
        ratio = $2 / json
        printf "--%-8s %6.3f s  %4.2f x --json\n", $1, $2, ratio
        if (ratio >= 2) slow = 1
    } END {exit slow}' "$work/times.csv"
