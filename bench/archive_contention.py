#!/usr/bin/env python3
"""The mission archive shared by a fast live run, an import and exports.

A KISS server on a free loopback port feeds the program's live run (--kiss-tcp --archive) with
500 beacons a second for SECONDS seconds (default 60). A third of the way in, an import of another
recording runs beside it, and three exports of the whole archive one after the other. Beforehand the
same import is timed alone into an archive of its own: its quiet time.

Reports: the longest time the live run held the write lock (seen by a probe connection that asks
for the lock every millisecond without waiting, while no import runs: the longest stretch it found
the lock taken), the import's time against its quiet time, the exports' times and outcome, the
largest size of the archive's -wal file, and whether every beacon sent or imported is stored once.
Goals: an import within 2x its quiet time, every export succeeds, a -wal of a few MB, every beacon
once.

Usage: bench/archive_contention.py BUILD_DIR [SECONDS [IMPORT_COUNT]]   (e.g. build/dev 60 100000)
"""
import os
import socket
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

RATE = 500  # beacons a second
FEND = b"\xc0"


def beacon_frames(recording):
    """The KISS frames of a recording, each with its FENDs, and the 216 bytes of each beacon."""
    data = open(recording, "rb").read()
    frames, beacons = [], []
    for body in data.split(FEND):
        if not body:
            continue
        frames.append(FEND + body + FEND)
        raw = body[1:].replace(b"\xdb\xdc", b"\xc0").replace(b"\xdb\xdd", b"\xdb")
        if body[0] == 0 and len(raw) == 216:
            beacons.append(raw)
    return frames, beacons


def count(archive, sql):
    db = sqlite3.connect(f"file:{archive}?mode=ro", uri=True, timeout=30)
    try:
        return db.execute(sql).fetchone()[0]
    finally:
        db.close()


class Probe(threading.Thread):
    """Asks for the write lock without waiting, every millisecond; records each stretch it was taken."""

    def __init__(self, archive):
        super().__init__(daemon=True)
        self.archive, self.stretches, self.running = archive, [], True

    def run(self):
        db = sqlite3.connect(self.archive, timeout=0, isolation_level=None)
        taken_since = None
        while self.running:
            now = time.monotonic()
            try:
                db.execute("BEGIN IMMEDIATE")
                db.execute("COMMIT")
                if taken_since is not None:
                    self.stretches.append((taken_since, now))
                    taken_since = None
            except sqlite3.OperationalError:
                if taken_since is None:
                    taken_since = now
            time.sleep(0.001)
        db.close()


def timed(command):
    start = time.monotonic()
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return time.monotonic() - start, done


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
    import_count = int(sys.argv[3]) if len(sys.argv) > 3 else 100000
    program = f"{build}/app/tavrik-decoder"
    live_count = int(RATE * seconds)
    with tempfile.TemporaryDirectory() as work:
        subprocess.run([f"{build}/tools/make-samples", work, str(live_count), "kss"], check=True)
        subprocess.run([f"{build}/tools/make-samples", work, str(import_count), "mission"], check=True)
        frames, live_beacons = beacon_frames(f"{work}/pass-{live_count}.kss")
        recording = f"{work}/mission-{import_count}.kss"
        imported_beacons = beacon_frames(recording)[1]

        quiet, done = timed([program, "--archive", f"{work}/quiet.db", recording])
        if done.returncode != 0:
            sys.exit(f"the quiet import failed: {done.stderr}")

        archive = f"{work}/mission.db"
        server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        server.bind(("127.0.0.1", 0))
        server.listen(1)
        live = subprocess.Popen([program, "--kiss-tcp", f"127.0.0.1:{server.getsockname()[1]}", "--archive",
                                 archive, "--station", "BENCH"], stderr=subprocess.PIPE, text=True)
        server.settimeout(30)
        client, _ = server.accept()
        while not os.path.exists(archive):
            time.sleep(0.01)
        probe = Probe(archive)
        probe.start()
        largest_wal = 0
        events = {}
        side = None

        def beside():
            time.sleep(seconds / 3)
            events["import"] = time.monotonic()
            events["import_time"], events["import_run"] = timed([program, "--archive", archive, recording])
            events["import_end"] = time.monotonic()
            events["exports"] = [timed([program, "--archive", archive, "--json", f"{work}/out-{i}.jsonl"])
                                 for i in range(3)]

        side = threading.Thread(target=beside)
        side.start()
        start = time.monotonic()
        sent = 0
        # Beacon frames in order, the timestamp frames between them with them.
        for frame in frames:
            client.sendall(frame)
            if frame[1] == 0:
                sent += 1
                due = start + sent / RATE
                if due > time.monotonic():
                    time.sleep(due - time.monotonic())
            if os.path.exists(archive + "-wal"):
                largest_wal = max(largest_wal, os.path.getsize(archive + "-wal"))
        side.join()
        while count(archive, "SELECT count(*) FROM beacons") < len(set(live_beacons) | set(imported_beacons)) and \
                time.monotonic() - start < seconds + 60:
            time.sleep(0.2)
        probe.running = False
        probe.join()
        live.terminate()
        err = live.communicate(timeout=60)[1]

        expected = len(set(live_beacons) | set(imported_beacons))
        beacons = count(archive, "SELECT count(*) FROM beacons")
        receptions = count(archive, "SELECT count(*) FROM receptions WHERE station = "
                                    "(SELECT id FROM stations WHERE name = 'BENCH')")
        alone = [b - a for a, b in probe.stretches if b < events["import"] or a > events["import_end"]]
        print(f"live run: {sent} beacons sent in {time.monotonic() - start:.1f} s, exit {live.returncode}")
        print(f"longest write lock held by the live run (probe, no import running): "
              f"{max(alone, default=0) * 1000:.1f} ms over {len(alone)} stretches")
        import_run = events["import_run"]
        print(f"import of {len(imported_beacons)} beacons: {events['import_time']:.2f} s beside the live run, "
              f"{quiet:.2f} s quiet ({events['import_time'] / quiet:.2f}x), exit {import_run.returncode}")
        for i, (took, done) in enumerate(events["exports"]):
            lines = sum(1 for _ in open(f"{work}/out-{i}.jsonl")) if done.returncode == 0 else 0
            print(f"export {i + 1}: {took:.2f} s, {lines} beacons, exit {done.returncode} {done.stderr.strip()}")
        print(f"largest -wal: {largest_wal / 1e6:.2f} MB")
        print(f"beacons stored: {beacons} of {expected} distinct sent or imported; "
              f"live receptions: {receptions} of {len(set(live_beacons))}")
        if err.strip():
            print("live run said:\n  " + err.strip().replace("\n", "\n  "))
        ok = (beacons == expected and receptions == len(set(live_beacons)) and import_run.returncode == 0 and
              all(d.returncode == 0 for _, d in events["exports"]) and events["import_time"] <= 2 * quiet)
        print("OK" if ok else "FAIL")
        sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
