#!/usr/bin/env bash
# Times the headless --json run on a 15000-beacon KISS recording against the Python peer that
# decodes the same file with the construct library, side by side in one hyperfine run, and
# reports how many times faster the program is, the peak memory of both and the beacon counts.
# Usage: bench/compare_peer.sh BUILD_DIR [PEER_SCRIPT] [RUNS]
#   BUILD_DIR   a Release build (cmake -DCMAKE_BUILD_TYPE=Release)
#   PEER_SCRIPT construct_peer.py (default: $PEER, or shared/peers/ beside the checkout)
# Needs hyperfine and python3-construct.
set -euo pipefail
build=${1:-build/release}
here=$(cd "$(dirname "$0")/.." && pwd)
peer=${2:-${PEER:-}}
if [ -z "$peer" ]; then
    for candidate in "$here/../shared/peers/construct_peer.py" "$here/../../shared/peers/construct_peer.py"; do
        [ -f "$candidate" ] && peer=$candidate && break
    done
fi
[ -f "$peer" ] || { echo "construct_peer.py not found; pass it as the second argument" >&2; exit 2; }
runs=${3:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/tools/make-samples" "$work" 15000 > /dev/null
recording="$work/pass-15000.kss"
ls -l "$recording"

hyperfine --warmup 3 --runs "$runs" --export-json "$work/times.json" --export-markdown "$work/times.md" \
    -n tavrik-decoder "$build/app/tavrik-decoder --json $work/out.jsonl $recording" \
    -n construct-peer "/usr/bin/python3 $peer $recording > $work/peer.jsonl"
cat "$work/times.md"
/usr/bin/python3 - "$work/times.json" <<'PY'
import json, os, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
ours, peer = results["tavrik-decoder"], results["construct-peer"]
print(f"tavrik-decoder: mean {ours['mean'] * 1000:.1f} ms, median {ours['median'] * 1000:.1f} ms")
print(f"construct peer: mean {peer['mean'] * 1000:.1f} ms, median {peer['median'] * 1000:.1f} ms")
print(f"speed-up: {peer['mean'] / ours['mean']:.1f}x (means), {peer['median'] / ours['median']:.1f}x (medians)")
# On a busy machine the wall times mostly measure the wait for a core; CPU time does not.
cpu = {name: r["user"] + r["system"] for name, r in (("ours", ours), ("peer", peer))}
print(f"CPU time (user + system): {cpu['ours'] * 1000:.1f} ms against {cpu['peer'] * 1000:.1f} ms, "
      f"{cpu['peer'] / cpu['ours']:.1f}x; load average {os.getloadavg()[0]:.1f}")
PY

/usr/bin/time -f 'tavrik-decoder peak memory: %M KiB' "$build/app/tavrik-decoder" --json "$work/out.jsonl" "$recording"
/usr/bin/time -f 'peer peak memory: %M KiB' /usr/bin/python3 "$peer" "$recording" > "$work/peer.jsonl"
echo "beacons: $(wc -l < "$work/out.jsonl") (tavrik-decoder), $(wc -l < "$work/peer.jsonl") (peer)"
