#!/usr/bin/env bash
# The window on a mission archive of COUNT beacons (1,000,000 by default) in passes over 50 days,
# made by the sample generator and imported with the command line: prints the time until the
# window is painted and until the whole archive is read and charted, a whole-archive chart draw, a
# field switch, a zoom and a pan step and a pass chosen (archive_window_bench, offscreen), and the
# peak memory of that run; then a live pass of LIVE_SECONDS (30 by default, 0 for none) at 1000 new
# beacons/s into the open archive (live_bench --archive), with the event loop's longest stall.
# Everything is made in a temporary folder and removed after.
# Usage: bench/window_archive.sh BUILD_DIR [COUNT [LIVE_SECONDS]]   (a Release or RelWithDebInfo build)
set -euo pipefail
build=${1:-build/rel}
count=${2:-1000000}
live_seconds=${3:-30}
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrik-window-archive.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$build/tools/make-samples" "$work" "$count" mission
"$build/app/tavrik-decoder" --archive "$work/mission.sqlite" --station QX0ZZ "$work/mission-$count.kss" 2>/dev/null
echo "archive of $count beacons: $(stat -c %s "$work/mission.sqlite") bytes"
QT_QPA_PLATFORM=offscreen /usr/bin/time -v -o "$work/time.txt" \
    "$build/bench/ui/archive_window_bench" "$work/mission.sqlite"
awk -F': ' '/Maximum resident set size/ {printf "peak memory %d MB\n", $2 / 1024}' "$work/time.txt"
if [ "$live_seconds" -gt 0 ]; then
    echo "live at 1000 beacons/s for $live_seconds s into the open archive:"
    # The archive written just now reaches the disk first, as an archive of a mission has: its
    # first write would otherwise wait for the import's pages.
    sync
    "$build/bench/ui/live_bench" --archive "$work/mission.sqlite" "$live_seconds" 1000
fi
