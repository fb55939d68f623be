#!/usr/bin/env python3
"""Reads a --table export with Python's csv module and checks every cell against the --json export
of the same beacons. Usage: table_matches_json.py TABLE JSONL [archive]. Prints "N rows match" and
exits 0, or prints the first difference and exits 1."""
import csv
import datetime
import json
import sys


def fail(text):
    print(text)
    sys.exit(1)


table_path, json_path = sys.argv[1], sys.argv[2]
archive = len(sys.argv) > 3 and sys.argv[3] == "archive"
with open(json_path, encoding="utf-8") as f:
    beacons = [json.loads(line) for line in f]
with open(table_path, newline="", encoding="utf-8") as f:
    rows = list(csv.reader(f, dialect="excel"))
heading, rows = rows[0], rows[1:]
first = ["time"] + (["station", "receptions"] if archive else [])
if heading[: len(first)] != first or len(heading) != len(first) + 95:
    fail("heading: %r" % heading[: len(first) + 1])
if len(rows) != len(beacons):
    fail("%d rows, %d JSON lines" % (len(rows), len(beacons)))
for n, (row, beacon) in enumerate(zip(rows, beacons), 1):
    if len(row) != len(heading):
        fail("row %d has %d cells" % (n, len(row)))
    time = datetime.datetime.fromtimestamp(beacon["time"], datetime.timezone.utc)
    if row[0] != time.strftime("%Y-%m-%dT%H:%M:%SZ"):
        fail("row %d time %s, JSON %s" % (n, row[0], beacon["time"]))
    if archive:
        receptions = beacon["receptions"]
        if row[1] != receptions[0]["station"] or int(row[2]) != len(receptions):
            fail("row %d station %r receptions %s, JSON %r" % (n, row[1], row[2], receptions))
    for field, (cell, value) in enumerate(zip(row[len(first):], beacon["values"])):
        if field == 59:
            wanted = beacon["icao"]
            same = cell == wanted
        elif value is None:
            wanted, same = "", cell == ""
        else:
            wanted = value
            same = cell != "" and float(cell) == value
        if not same:
            fail("row %d field %d (%s): %r, JSON %r" % (n, field, heading[len(first) + field], cell, wanted))
print("%d rows match" % len(rows))
