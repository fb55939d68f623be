#!/usr/bin/env bash
# Peak memory of decoding a large gr-satellites text log to JSON Lines. The sample generator writes
# a log of COUNT beacons (default 1,000,000: about 890 MB) into a temporary folder, which is removed
# afterwards; the program decodes it with --json under /usr/bin/time -v. Prints the peak resident
# memory and exits with 1 when it reaches LIMIT_MB megabytes (default 60) or a beacon is missing.
# Usage: bench/text_log_memory.sh BUILD_DIR [COUNT [LIMIT_MB]]
#   e.g. bench/text_log_memory.sh build/dev
set -euo pipefail
[ $# -ge 1 ] || { sed -n '2,7p' "$0" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
count=${2:-1000000}
limit=${3:-60}
bash "$root/tools/install-packages.sh" time
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrik-text-log.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$build/tools/make-samples" "$work" "$count" txt
log=$work/pass-$count.txt
/usr/bin/time -v -o "$work/time.txt" "$build/app/tavrik-decoder" --json "$work/out.jsonl" "$log"
peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time.txt")
elapsed=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/time.txt")
lines=$(wc -l < "$work/out.jsonl")
echo "pass-$count.txt, $(stat -c %s "$log") bytes: $lines JSON lines in $elapsed (m:ss), peak memory" \
    "$((peak * 1024 / 1000000)) MB ($peak KiB), limit $limit MB; load: $(cut -d' ' -f1-3 /proc/loadavg)"
[ "$lines" -eq "$count" ] || { echo "expected $count JSON lines" >&2; exit 1; }
[ $((peak * 1024)) -lt $((limit * 1000000)) ]
