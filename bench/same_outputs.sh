#!/usr/bin/env bash
# Checks that two builds of tavrik-decoder write byte-identical exports: --json, --csv, --influx
# and --hexdump (with and without --add-timestamp) of the given recordings, under the C, German
# and US locales, each run compared with cmp, and the same messages and exit code. Prints one line
# per difference and exits with 1 if there is any.
# Usage: bench/same_outputs.sh OLD_PROGRAM NEW_PROGRAM RECORDING...
#   e.g. bench/same_outputs.sh old/tavrik-decoder build/dev/app/tavrik-decoder \
#            /tmp/pass-15000.kss samples/*
set -euo pipefail
[ $# -ge 3 ] || { sed -n '2,8p' "$0" >&2; exit 2; }
old=$1
new=$2
shift 2
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrik-outputs.XXXXXX")
trap 'rm -rf "$work"' EXIT

shopt -s nullglob
differences=0
runs=0
empty=0
compare() {
    local name=$1
    shift
    local oldCode=0 newCode=0
    "$old" "$@" > /dev/null 2> "$work/old.messages" || oldCode=$?
    for f in "$work"/out.*; do mv "$f" "${f/out./old.}"; done
    "$new" "$@" > /dev/null 2> "$work/out.messages" || newCode=$?
    if [ "$oldCode" -ne "$newCode" ]; then
        echo "differs: $name exit code $oldCode, now $newCode"
        differences=$((differences + 1))
    fi
    for f in "$work"/old.*; do
        local ext=${f##*.}
        runs=$((runs + 1))
        [ -s "$f" ] || empty=$((empty + 1))
        if ! cmp -s "$f" "$work/out.$ext"; then
            echo "differs: $name .$ext"
            differences=$((differences + 1))
        fi
    done
    rm -f "$work"/old.* "$work"/out.*
}

for recording in "$@"; do
    for locale in C de_DE en_US; do
        compare "$(basename "$recording") $locale" --locale "$locale" --json "$work/out.json" \
            --csv "$work/out.csv" --influx "$work/out.influx" --hexdump "$work/out.hex" "$recording"
    done
    compare "$(basename "$recording") --add-timestamp" --locale de_DE --add-timestamp \
        --hexdump "$work/out.hex" "$recording"
done
# All recordings in one run: one export of several files.
compare "all together" --locale de_DE --json "$work/out.json" --csv "$work/out.csv" "$@"

echo "$runs outputs compared ($empty of them empty, such as the hex dump of a text log), $differences differ"
[ "$differences" -eq 0 ]
