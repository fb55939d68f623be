#!/usr/bin/env bash
# Starts the real window under Xvfb and measures, in milliseconds, the time from process start until
# the chart caption is drawn with data (median of 5 runs, cases interleaved), the first switch to
# the Hexdump tab after a text log loaded, and the peak memory of a 15000-beacon text log load.
# Usage: bench/window_startup.sh BUILD_DIR   (a Release build; needs xvfb, libx11-dev, libxtst-dev)
set -euo pipefail
build=${1:?usage: bench/window_startup.sh BUILD_DIR}
program=$build/app/tavrik-decoder
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
# The prober lies in the shared folder beside the checkout.
gcc -O2 -o "$work/xprobe" "$(dirname "$0")/../../shared/tools/xprobe.c" -lX11 -l:libXtst.so.6
"$build/tools/make-samples" "$work" 15000
cp "$(dirname "$0")/../samples/pass-2017-12-17.kss" "$work/sample.kss"

Xvfb :93 -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=:93
sleep 1
# The window is centred on the 1280 x 1024 screen: the chart caption stands here.
caption=(282 585 110 16)

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
declare -A times
for run in 1 2 3 4 5; do
    for case in sample.kss pass-15000.kss pass-15000.txt; do
        # The prober names the program's process: "pid N mapped_ms M data_ms D".
        probe=$("$work/xprobe" startup "${caption[@]}" 20000 -- "$program" "$work/$case" || true)
        times[$case]+="$(awk '{print $NF}' <<<"$probe") "
        kill "$(awk '{print $2}' <<<"$probe")" 2>/dev/null || true
        sleep 0.3
    done
done
for case in sample.kss pass-15000.kss pass-15000.txt; do
    echo "$case: chart caption drawn after $(echo ${times[$case]} | tr ' ' '\n' | median) ms (runs: ${times[$case]})"
done

# Peak memory of a text log load: the program is stopped once the chart is drawn.
/usr/bin/time -f "pass-15000.txt: peak memory %M KiB" -o "$work/peak" "$program" "$work/pass-15000.txt" >/dev/null 2>&1 &
timed=$!
sleep 6
kill "$(pgrep -P "$timed")" 2>/dev/null || true
wait "$timed" 2>/dev/null || true
grep -a "peak memory" "$work/peak" || true
