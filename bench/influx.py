#!/usr/bin/env python3
"""Writing into a real InfluxDB 1.x (influxd from Debian's influxdb package), started here on free
loopback ports with its data in a temporary folder and stopped at the end.

1. File: 15000 beacons from a KISS recording with --influx-url, RUNS times, each into a fresh
   database; the wall time of each run and the points read back. Goal: under 3 s.
2. Live: a KISS server on loopback sends beacons at RATE a second (default 1000) for SECONDS
   (default 20) to --kiss-tcp ... --influx-url. Once a second the points in InfluxDB are counted: the
   lag (beacons sent, not yet in InfluxDB) must not grow. Goal: lag at most one second of beacons
   every second, every beacon in InfluxDB within 2 s of the last one sent.

Usage: bench/influx.py BUILD_DIR [SECONDS [RATE [RUNS]]]   e.g. bench/influx.py build/rel 20 1000 3
"""
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Influx:
    def __init__(self, work):
        self.port = free_port()
        config = f"{work}/influxdb.conf"
        with open(config, "w") as file:
            file.write(f'reporting-disabled = true\nbind-address = "127.0.0.1:{free_port()}"\n'
                       f'[meta]\n  dir = "{work}/meta"\n'
                       f'[data]\n  dir = "{work}/data"\n  wal-dir = "{work}/wal"\n  query-log-enabled = false\n'
                       f'[monitor]\n  store-enabled = false\n'
                       f'[http]\n  bind-address = "127.0.0.1:{self.port}"\n  log-enabled = false\n'
                       f'[logging]\n  level = "warn"\n')
        self.process = subprocess.Popen(["influxd", "-config", config], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        for _ in range(100):
            try:
                urllib.request.urlopen(f"http://127.0.0.1:{self.port}/ping", timeout=1)
                return
            except OSError:
                time.sleep(0.1)
        sys.exit("influxd did not answer /ping")

    def query(self, text, database=""):
        data = urllib.parse.urlencode({"q": text, "db": database}).encode()
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/query", data, timeout=10) as answer:
            return json.load(answer)

    def count(self, database):
        result = self.query("SELECT count(batt_voltage) FROM tavrik1", database)["results"][0]
        series = result.get("series")
        return series[0]["values"][0][1] if series else 0

    def url(self, database):
        return f"http://127.0.0.1:{self.port}/write?db={database}"

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)


def beacon_frames(recording):
    """The recording's frames, FEND to FEND, and how many of them are beacons (type 0)."""
    with open(recording, "rb") as file:
        parts = [part for part in file.read().split(b"\xc0") if part]
    return [b"\xc0" + part + b"\xc0" for part in parts]


def file_runs(program, influx, recording, runs):
    ok = True
    for run in range(1, runs + 1):
        database = f"file{run}"
        influx.query(f"CREATE DATABASE {database}")
        start = time.monotonic()
        result = subprocess.run([program, "--influx-url", influx.url(database), recording], stderr=subprocess.PIPE)
        wall = time.monotonic() - start
        points = influx.count(database)
        print(f"file run {run}: {wall:.2f} s, {points} points, exit code {result.returncode} "
              f"{result.stderr.decode(errors='replace').strip()}")
        ok = ok and wall < 3 and points == 15000 and result.returncode == 0
    return ok


def live_run(program, influx, recording, seconds, rate):
    influx.query("CREATE DATABASE live")
    frames = beacon_frames(recording)
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    run = subprocess.Popen([program, "--kiss-tcp", f"127.0.0.1:{server.getsockname()[1]}", "--influx-url",
                            influx.url("live")], stderr=subprocess.PIPE)
    server.settimeout(30)
    client, _ = server.accept()
    # Every frame of the recording is a timestamp frame followed by a beacon frame.
    tick = 0.01
    per_tick = max(1, int(rate * tick)) * 2
    sent = 0
    lags = []
    start = time.monotonic()
    next_count = start + 1
    i = 0
    while time.monotonic() - start < seconds and i < len(frames):
        client.sendall(b"".join(frames[i:i + per_tick]))
        i += per_tick
        sent = i // 2
        due = start + (i // per_tick) * tick
        now = time.monotonic()
        if now >= next_count:
            lags.append(sent - influx.count("live"))
            next_count += 1
        if due > now:
            time.sleep(due - now)
    last_sent = time.monotonic()
    while influx.count("live") < sent and time.monotonic() - last_sent < 10:
        time.sleep(0.05)
    drained = time.monotonic() - last_sent
    points = influx.count("live")
    run.send_signal(signal.SIGTERM)
    _, err = run.communicate(timeout=30)
    client.close()
    server.close()
    rate_sent = sent / (last_sent - start)
    print(f"live: {sent} beacons sent in {last_sent - start:.1f} s ({rate_sent:.0f}/s); lag each second: {lags}")
    print(f"live: all {points} in InfluxDB {drained:.2f} s after the last was sent; exit code {run.returncode} "
          f"{err.decode(errors='replace').strip()}")
    late = [lag for lag in lags if lag > rate]
    return points == sent and drained < 2 and not late and run.returncode == 0


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20.0
    rate = int(sys.argv[3]) if len(sys.argv) > 3 else 1000
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    program = f"{build}/app/tavrik-decoder"
    if not shutil.which("influxd"):
        sys.exit("influxd is not installed: tools/install-packages.sh influxdb")
    print(f"load average before: {os.getloadavg()}")
    with tempfile.TemporaryDirectory() as work:
        subprocess.run([f"{build}/tools/make-samples", work, "15000", "kss"], check=True, stdout=subprocess.DEVNULL)
        live_count = int(seconds * rate) + rate
        subprocess.run([f"{build}/tools/make-samples", work, str(live_count), "kss"], check=True,
                       stdout=subprocess.DEVNULL)
        influx = Influx(work)
        try:
            ok = file_runs(program, influx, f"{work}/pass-15000.kss", runs)
            ok = live_run(program, influx, f"{work}/pass-{live_count}.kss", seconds, rate) and ok
        finally:
            influx.stop()
    print(f"load average after: {os.getloadavg()}")
    print("PASS" if ok else "FAIL")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
