#!/usr/bin/env bash
# Takes the README's pictures of the Alarms tab and of the event marks on the chart: the window on
# the alarm tests' recording (ui_alarm_shot) under Xvfb, the screen taken with ImageMagick's import.
# Usage: tools/alarm-shots.sh [BUILD_DIR]   (writes docs/alarms-tab.png and docs/event-marks.png)
set -euo pipefail
build=${1:-build/dev}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrik-shots.XXXXXX")
trap 'rm -rf "$work"' EXIT
for shot in tab marks; do
    case $shot in
    tab) out=$here/docs/alarms-tab.png ;;
    marks) out=$here/docs/event-marks.png ;;
    esac
    xvfb-run -a -s "-screen 0 1024x1024x24" bash -c '
        "$1" "$2" "$3" &
        pid=$!
        sleep 5
        # The window alone: the screen is larger than it, so that nothing of it is scrolled away.
        window=$(xdotool search --sync --pid "$pid" --onlyvisible | head -n 1)
        import -window "$window" "$4"
        kill "$pid"
        wait "$pid" || true' _ "$build/tests/ui/ui_alarm_shot" "$work" "$shot" "$out"
done
