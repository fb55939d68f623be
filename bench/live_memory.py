#!/usr/bin/env python3
"""Peak memory of the headless live run against a server that never ends its frame.

A KISS server on a free loopback port sends one FEND and then plain text, never another FEND, as
fast as the program takes it, for SECONDS seconds; the program runs with --kiss-tcp and a JSON
export. Reports the bytes sent, the program's peak resident memory, how soon it stopped on SIGTERM
while the flood went on, and what it said on standard error about the frame it dropped. Goal: peak
memory under 100 MB for 60 s.

With a KISS recording as third argument the server sends that recording over and over instead,
and the beacons written to the export are counted too.

Usage: bench/live_memory.py BUILD_DIR [SECONDS [RECORDING]]   (default 60 s of text)
  e.g. bench/live_memory.py build/dev 60
       bench/live_memory.py build/dev 20 samples/pass-2017-12-17.kss
"""
import resource
import socket
import subprocess
import sys
import tempfile
import time


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = f"{sys.argv[1]}/app/tavrik-decoder"
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
    recording = sys.argv[3] if len(sys.argv) > 3 else None

    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    port = server.getsockname()[1]
    with tempfile.TemporaryDirectory() as work:
        run = subprocess.Popen([program, "--kiss-tcp", f"127.0.0.1:{port}", "--json", f"{work}/live.jsonl"],
                               stderr=subprocess.PIPE)
        server.settimeout(30)
        client, _ = server.accept()
        if recording:
            with open(recording, "rb") as file:
                text = file.read()
            while len(text) < 65536:
                text += text
        else:
            text = b"the quick brown fox jumps over the lazy dog\r\n" * 1490  # about 64 KiB, no FEND
        sent = 0
        client.sendall(b"\xc0")
        end = time.monotonic() + seconds
        client.settimeout(5)
        try:
            while time.monotonic() < end:
                client.sendall(text)
                sent += len(text)
        except OSError as error:  # the program went away, or stopped reading
            print(f"after {sent / 1e6:.0f} MB: {error}")
        # The program stops on SIGTERM after what it has read; its peak memory is then known. The
        # server goes on sending meanwhile, so the stop has to get through the flood.
        stopped = None
        if run.poll() is None:
            run.terminate()
            asked = time.monotonic()
            try:
                while run.poll() is None:
                    client.sendall(text)
            except OSError:
                pass
            run.wait()
            stopped = time.monotonic() - asked
        _, err = run.communicate(timeout=30)
        client.close()
        server.close()
        with open(f"{work}/live.jsonl", "rb") as export:
            beacons = sum(1 for _ in export)
    peak_kib = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    what = f"of {recording}" if recording else "without a FEND"
    print(f"sent {sent / 1e6:.0f} MB {what} in {seconds:g} s ({sent / seconds / 1e6:.0f} MB/s); "
          f"{beacons} beacons exported")
    print(f"peak memory of the program: {peak_kib / 1024:.1f} MiB (goal: under 100 MB)")
    if stopped is not None:
        print(f"stopped {stopped * 1000:.0f} ms after SIGTERM")
    print(f"exit code {run.returncode}; standard error:")
    sys.stdout.write(err.decode(errors="replace"))
    return 0 if peak_kib * 1024 < 100e6 and run.returncode == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
