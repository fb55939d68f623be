#!/usr/bin/env bash
# Times the headless --json run on a 15000-beacon KISS recording against the Python peer that
# decodes the same file with the construct library, side by side in alternating rounds, and
# reports how many times faster the program is, the peak memory of both and the beacon counts.
# Usage: bench/compare_peer.sh BUILD_DIR [PEER_SCRIPT] [ROUNDS]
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
runs=${3:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/tools/make-samples" "$work" 15000 > /dev/null
recording="$work/pass-15000.kss"
ls -l "$recording"

# The machine's speed drifts over the half minute the peer needs for a few runs, so the two are
# timed in alternating rounds: a few runs of the program, then one of the peer, each round giving
# a ratio of its own.
for file in tavrik-decoder.times construct-peer.times rounds; do : > "$work/$file"; done
hyperfine -N --warmup 3 --runs 3 "$build/app/tavrik-decoder --json $work/out.jsonl $recording" > /dev/null
for round in $(seq "$runs"); do
    hyperfine -N --runs 5 --export-json "$work/ours.json" \
        "$build/app/tavrik-decoder --json $work/out.jsonl $recording" > /dev/null
    hyperfine --runs 1 --export-json "$work/peer.json" \
        "/usr/bin/python3 $peer $recording > $work/peer.jsonl" > /dev/null 2>&1
    /usr/bin/python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
# Each run's wall time, with the mean CPU time (user + system) of the runs beside it, and the
# round: the median of the program's runs and the peer's one run.
results = {}
for name, tool in (("ours", "tavrik-decoder"), ("peer", "construct-peer")):
    results[name] = json.load(open(f"{work}/{name}.json"))["results"][0]
    with open(f"{work}/{tool}.times", "a") as out:
        for wall in results[name]["times"]:
            out.write(f"{wall} {results[name]['user'] + results[name]['system']}\n")
with open(f"{work}/rounds", "a") as out:
    out.write(f"{results['ours']['median']} {results['peer']['median']}\n")
PY
done
/usr/bin/python3 - "$work" <<'PY'
import os, statistics, sys
work = sys.argv[1]
def load(tool):
    rows = [line.split() for line in open(f"{work}/{tool}.times")]
    return [float(w) for w, _ in rows], [float(c) for _, c in rows]
ours, ours_cpu = load("tavrik-decoder")
peer, peer_cpu = load("construct-peer")
rounds = [line.split() for line in open(f"{work}/rounds")]
ratios = sorted(float(p) / float(o) for o, p in rounds)
print(f"tavrik-decoder: {len(ours)} runs, mean {statistics.mean(ours) * 1000:.1f} ms, median {statistics.median(ours) * 1000:.1f} ms, min {min(ours) * 1000:.1f} ms")
print(f"construct peer: {len(peer)} runs, mean {statistics.mean(peer) * 1000:.0f} ms, median {statistics.median(peer) * 1000:.0f} ms, min {min(peer) * 1000:.0f} ms")
print("speed-up by round (the peer's run against the median of the program's five before it): "
      + ", ".join(f"{r:.1f}x" for r in ratios))
print(f"speed-up: median of the rounds {statistics.median(ratios):.1f}x; "
      f"means {statistics.mean(peer) / statistics.mean(ours):.1f}x; medians {statistics.median(peer) / statistics.median(ours):.1f}x")
# On a busy machine the wall times mostly measure the wait for a core; CPU time does not.
print(f"CPU time (user + system), means: {statistics.mean(ours_cpu) * 1000:.1f} ms against {statistics.mean(peer_cpu) * 1000:.0f} ms, "
      f"{statistics.mean(peer_cpu) / statistics.mean(ours_cpu):.1f}x; load average {os.getloadavg()[0]:.1f}")
PY

/usr/bin/time -f 'tavrik-decoder peak memory: %M KiB' "$build/app/tavrik-decoder" --json "$work/out.jsonl" "$recording"
/usr/bin/time -f 'peer peak memory: %M KiB' /usr/bin/python3 "$peer" "$recording" > "$work/peer.jsonl"
echo "beacons: $(wc -l < "$work/out.jsonl") (tavrik-decoder), $(wc -l < "$work/peer.jsonl") (peer)"
