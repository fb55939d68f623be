#!/usr/bin/env bash
# Checks the sources follow .clang-format, then builds tavrik-decoder three ways and runs every
# test once: the program, its benchmarks and its Debian package with warnings as errors; the core
# alone, without the window; and every test in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer (warnings as errors too). Installs missing Debian packages (influxdb:
# the net tests start a server of their own; dbus-daemon: the desktop notifications are tested on a
# message bus of the test's own). Run one layer's tests with ctest -L core, -L net or
# -L ui.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-packages.sh g++ make cmake pkg-config ccache qt6-base-dev libsqlite3-dev libqcustomplot-dev \
    qt6-svg-dev libgtest-dev libbenchmark-dev fonts-liberation2 dpkg-dev file desktop-file-utils clang-format influxdb \
    dbus-daemon

# The readers are also tested under a comma-decimal C locale.
if ! locale -a 2>/dev/null | grep -qx 'de_DE.utf8'; then
    bash tools/install-packages.sh locales
    sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    locale-gen >/dev/null
fi

echo "== The sources follow .clang-format"
find src app tests bench tools \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format --dry-run --Werror

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
# The core alone is the program's build without the window: its objects come from the cache.
export CCACHE_BASEDIR="$PWD"
cache=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

echo "== Program and benchmarks with warnings as errors"
cmake -S . -B build/ci -DCMAKE_BUILD_TYPE=Release -DTAVRIK_WERROR=ON -DTAVRIK_TESTS=OFF "${cache[@]}"
cmake --build build/ci -j "$jobs"

echo "== Debian package, unpacked into a scratch root and run from there"
rm -f build/ci/tavrik-decoder_*.deb
(cd build/ci && cpack -G DEB)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dpkg-deb -x build/ci/tavrik-decoder_*.deb "$scratch"
installed="$scratch/usr/bin/tavrik-decoder"
desktop-file-validate "$scratch/usr/share/applications/tavrik-decoder.desktop"
# The manual page and the example limits come with the package.
zcat "$scratch/usr/share/man/man1/tavrik-decoder.1.gz" | grep -q '^\.SH SYNOPSIS'
cmp limits.example.ini "$scratch/usr/share/doc/tavrik-decoder/limits.example.ini"
test "$("$installed" --version)" = "$(build/ci/app/tavrik-decoder --version)"
"$installed" --json "$scratch/installed.jsonl" samples/pass-2017-12-17.kss
build/ci/app/tavrik-decoder --json "$scratch/built.jsonl" samples/pass-2017-12-17.kss
cmp "$scratch/installed.jsonl" "$scratch/built.jsonl"
# The mission archive needs SQLite, which the package names.
dpkg-deb -f build/ci/tavrik-decoder_*.deb Depends | grep -q libsqlite3-0
"$installed" --archive "$scratch/mission.db" samples/pass-2017-12-17.kss
test "$("$installed" --archive "$scratch/mission.db" --json - | wc -l)" = 60
# The installed program opens its window, which stays open until stopped.
status=0
timeout 5 "$installed" samples/pass-2017-12-17.kss 2>"$scratch/window.log" || status=$?
if [ "$status" -ne 124 ]; then
    cat "$scratch/window.log"
    echo "The installed program did not open its window (exit code $status)."
    exit 1
fi

# Live reception: the installed program waits for its server until it is stopped.
status=0
timeout 2 "$installed" --kiss-tcp 127.0.0.1:9 --json "$scratch/live.jsonl" 2>"$scratch/live.log" || status=$?
if [ "$status" -ne 124 ] || ! grep -q "waiting for 127.0.0.1:9" "$scratch/live.log"; then
    cat "$scratch/live.log"
    echo "The installed program did not start live reception (exit code $status)."
    exit 1
fi

echo "== The core alone, without the window"
cmake -S . -B build/ci-core -DCMAKE_BUILD_TYPE=Release -DTAVRIK_WERROR=ON -DTAVRIK_GUI=OFF -DTAVRIK_TESTS=OFF \
    -DTAVRIK_BENCH=OFF "${cache[@]}"
cmake --build build/ci-core -j "$jobs"
build/ci-core/app/tavrik-decoder --json "$scratch/core.jsonl" samples/pass-2017-12-17.kss
cmp "$scratch/core.jsonl" "$scratch/built.jsonl"

echo "== Every test, with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/ci-asan -DCMAKE_BUILD_TYPE=Debug -DTAVRIK_WERROR=ON -DTAVRIK_SANITIZE=ON -DTAVRIK_BENCH=OFF \
    "${cache[@]}"
cmake --build build/ci-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
    ctest --test-dir build/ci-asan --output-on-failure -j "$jobs"
