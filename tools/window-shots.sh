#!/usr/bin/env bash
# Takes the README's pictures of the window on the bundled sample pass (docs/window.png), of a
# generated 50-day archive on the Passes tab, zoomed into a pass that misses a beacon
# (docs/window-archive-pass.png), and of a 20,000-beacon archive on a 1366x768 screen, a 1920x1080
# screen and at 200 % scale (docs/window-1366x768.png, -1920x1080.png, -scale2.png): the program
# under Xvfb, taken with ImageMagick's import (the main window alone, found by its title with
# xdotool, or the whole screen). The view remembered between runs is kept in a temporary folder,
# not the user's.
# Usage: tools/window-shots.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build/dev}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrik-shots.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
shoot() { # picture, command...
    local out=$1
    shift
    xvfb-run -a -s "-screen 0 ${SCREEN:-1920x1080}x24" bash -c '
        out=$1
        shift
        "$@" &
        pid=$!
        sleep 8
        window=root
        [ -n "${WHOLE_SCREEN:-}" ] || window=$(xdotool search --name "TAVRIK-1 Telemetry Decoder" | head -n 1)
        import -window "$window" "$out"
        kill "$pid"
        wait "$pid" || true' _ "$out" "$@"
}
cd "$here"
shoot docs/window.png "$build/app/tavrik-decoder" samples/pass-2017-12-17.kss
shoot docs/window-archive-pass.png "$build/tests/ui/ui_pass_shot" "$work"

"$build/tools/make-samples" "$work" 20000 mission
"$build/app/tavrik-decoder" --archive "$work/mission.db" "$work/mission-20000.kss"
WHOLE_SCREEN=1 SCREEN=1366x768 shoot docs/window-1366x768.png "$build/app/tavrik-decoder" "$work/mission.db"
WHOLE_SCREEN=1 SCREEN=1920x1080 shoot docs/window-1920x1080.png "$build/app/tavrik-decoder" "$work/mission.db"
QT_SCALE_FACTOR=2 WHOLE_SCREEN=1 SCREEN=2732x1536 shoot docs/window-scale2.png "$build/app/tavrik-decoder" "$work/mission.db"
