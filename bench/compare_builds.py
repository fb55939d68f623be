#!/usr/bin/env python3
"""Times two builds of tavrik-decoder on the same export, run after run in turn.

This machine's speed drifts by a third within minutes, so timing one build and then the other
mostly measures the drift. Alternating them gives each pair of runs the same conditions; the
median of the pairs' differences is the change.

Usage: bench/compare_builds.py OLD_PROGRAM NEW_PROGRAM [PAIRS] -- ARGUMENTS...
  e.g. bench/compare_builds.py old/tavrik-decoder build/rel/app/tavrik-decoder 80 -- \\
           --json /tmp/out.jsonl /tmp/pass-15000.kss
"""
import statistics
import subprocess
import sys
import time


def main():
    if "--" not in sys.argv or sys.argv.index("--") < 3:
        sys.exit(__doc__)
    split = sys.argv.index("--")
    old, new = sys.argv[1], sys.argv[2]
    pairs = int(sys.argv[3]) if split > 3 else 60
    arguments = sys.argv[split + 1:]

    def run(program):
        start = time.perf_counter()
        subprocess.run([program] + arguments, check=True)
        return time.perf_counter() - start

    for _ in range(3):
        run(old)
        run(new)
    old_times, new_times = [], []
    for i in range(pairs):
        # Each build goes first in every other pair.
        if i % 2 == 0:
            old_times.append(run(old))
            new_times.append(run(new))
        else:
            new_times.append(run(new))
            old_times.append(run(old))
    differences = [n - o for o, n in zip(old_times, new_times)]
    print(f"old: median {statistics.median(old_times) * 1000:.1f} ms; "
          f"new: median {statistics.median(new_times) * 1000:.1f} ms; "
          f"median of the {pairs} pairs' differences {statistics.median(differences) * 1000:+.1f} ms")


if __name__ == "__main__":
    main()
