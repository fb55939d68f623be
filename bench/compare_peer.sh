#!/usr/bin/env bash
# Times the headless --json run on a 15000-beacon KISS recording against the Python peer that
# decodes the same file with the construct library, side by side, and reports peak memory.
# Usage: bench/compare_peer.sh BUILD_DIR   (a Release build; needs hyperfine and python3-construct)
set -euo pipefail
build=${1:-build-rel}
here=$(cd "$(dirname "$0")/.." && pwd)
peer="$here/../shared/peers/construct_peer.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/tools/make-samples" "$work" 15000
recording="$work/pass-15000.kss"
ls -l "$recording"

hyperfine --warmup 3 --runs 20 --export-markdown "$work/times.md" \
    "$build/app/tavrik-decoder --json $work/out.jsonl $recording" \
    "/usr/bin/python3 $peer $recording > $work/peer.jsonl"
cat "$work/times.md"

/usr/bin/time -f 'tavrik-decoder peak memory: %M KiB' "$build/app/tavrik-decoder" --json "$work/out.jsonl" "$recording"
/usr/bin/time -f 'peer peak memory: %M KiB' /usr/bin/python3 "$peer" "$recording" > "$work/peer.jsonl"
echo "beacons: $(wc -l < "$work/out.jsonl") (tavrik-decoder), $(wc -l < "$work/peer.jsonl") (peer)"
