#!/usr/bin/env bash
# Checks that two builds of tavrik-decoder make the same mission archive from the same recordings:
# each imports them into an archive of its own (as station QX0ZZ, then the bundled text log again
# as QX1YY, so that beacons have two receptions), and the archives' --json (with receptions),
# --table, --csv, --influx, --stations and --clock exports, the messages and the exit codes are
# compared byte for byte. Prints one line per comparison and exits with 1 if any differs.
# Usage: bench/same_archive.sh OLD_PROGRAM NEW_PROGRAM RECORDING...
#   e.g. bench/same_archive.sh old/tavrik-decoder build/dev/app/tavrik-decoder samples/* /tmp/gen/*
set -uo pipefail
[ $# -ge 3 ] || { sed -n '2,8p' "$0" >&2; exit 2; }
old=$1
new=$2
shift 2
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/tavrik-archives.XXXXXX")
trap 'rm -rf "$work"' EXIT

for who in old new; do
    program=${!who}
    a=$work/$who
    { "$program" --archive "$a.db" --station QX0ZZ "$@"; echo "exit $?"; } > "$a.import" 2>&1
    { "$program" --archive "$a.db" --station QX1YY "$here/samples/pass-2017-12-17.txt"; echo "exit $?"; } \
        >> "$a.import" 2>&1
    { "$program" --archive "$a.db" --json "$a.json" --table "$a.table" --csv "$a.csv" --influx "$a.influx"
      echo "exit $?"; } > "$a.export" 2>&1
    { "$program" --archive "$a.db" --stations "$a.stations" --clock "$a.clock"; echo "exit $?"; } > "$a.summary" 2>&1
done
differences=0
for part in import json table csv influx export stations clock summary; do
    if cmp -s "$work/old.$part" "$work/new.$part"; then
        echo "same: $part ($(wc -c < "$work/new.$part") bytes)"
    else
        echo "differs: $part"
        differences=$((differences + 1))
    fi
done
[ "$differences" -eq 0 ]
