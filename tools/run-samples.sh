#!/usr/bin/env bash
# Builds tavrik-decoder and runs it on the bundled sample recordings: the window where there is
# a display, otherwise the decoded beacons as CSV on the terminal. Installs missing Debian packages.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-packages.sh g++ make cmake pkg-config qt6-base-dev libsqlite3-dev libqcustomplot-dev qt6-svg-dev fonts-liberation2

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DTAVRIK_TESTS=OFF -DTAVRIK_BENCH=OFF
cmake --build build/release -j "$(nproc)"

# Both samples hold the same pass: the window opens on the KISS recording (the text log is one
# File menu command away), the terminal shows both.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec build/release/app/tavrik-decoder samples/pass-2017-12-17.kss
fi
echo "No display: decoding the samples to the terminal."
exec build/release/app/tavrik-decoder --csv - samples/pass-2017-12-17.kss samples/pass-2017-12-17.txt
