#!/usr/bin/env python3
"""Measures the sysop's design loop with vdplay, on a scratch copy of the example menu:

1. an unattended -T182 run of the example with --fast against the same run in real time (and
   whether the two screen dumps are the same, the clock's minute cells aside);
2. --watch's reload latency: on a pseudo-terminal of 80x25, the time from the moment a changed
   script starts being written (in place, or by a rename as many editors save) to the moment the
   terminal has received the changed help text.

    scripts/measure_design_loop.py [--vdplay build/player/vdplay] [--ticks 182] [--fast-runs 20]
                                   [--reloads 20]
"""
import argparse, fcntl, os, pty, select, shutil, statistics, struct, subprocess, tempfile, termios
import time

from measure_player import read_until  # reads a pseudo-terminal until a marker has come

HELP = "Read new mail and the message areas"  # option 1's help text in examples/MAIN.VSC


def scratch_copy(root):
    d = tempfile.mkdtemp(prefix="vandrel-measure-")
    for name in os.listdir(os.path.join(root, "examples")):
        if name.endswith((".VSC", ".ANS")):
            shutil.copy(os.path.join(root, "examples", name), d)
    return d


def unattended(vdplay, directory, args):
    for name in ("VNDLSTAT.1", "VDPLAY.SCR"):
        if os.path.exists(os.path.join(directory, name)):
            os.remove(os.path.join(directory, name))
    start = time.monotonic()
    subprocess.run([vdplay] + args, cwd=directory, stdin=subprocess.DEVNULL, check=True)
    elapsed = time.monotonic() - start
    dump = bytearray(open(os.path.join(directory, "VDPLAY.SCR"), "rb").read())
    for x in range(73, 78):  # the clock on row 2 shows the minute, which two runs may not share
        dump[(80 + x - 1) * 2] = 32
    return elapsed, bytes(dump)


def main():
    a = argparse.ArgumentParser()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    a.add_argument("--vdplay", default=os.path.join(root, "build/player/vdplay"))
    a.add_argument("--ticks", type=int, default=182)
    a.add_argument("--fast-runs", type=int, default=20)
    a.add_argument("--reloads", type=int, default=20)
    o = a.parse_args()
    vdplay = os.path.abspath(o.vdplay)
    print("load:", open("/proc/loadavg").read().split()[:3])

    d = scratch_copy(root)
    args = [f"-T{o.ticks}", "-Kv", "MAIN"]
    real_time, real_dump = unattended(vdplay, d, args)
    fast = [unattended(vdplay, d, ["--fast"] + args) for _ in range(o.fast_runs)]
    times = [t for t, _ in fast]
    same = all(dump == real_dump for _, dump in fast)
    print(f"-T{o.ticks} of the example: real time {real_time:.3f} s; --fast median "
          f"{statistics.median(times) * 1e3:.1f} ms (min {min(times) * 1e3:.1f}, max "
          f"{max(times) * 1e3:.1f}, {o.fast_runs} runs); dumps the same: {same}")

    script = os.path.join(d, "MAIN.VSC")
    original = open(script, encoding="cp437").read()
    for name in ("VNDLSTAT.1",):
        if os.path.exists(os.path.join(d, name)):
            os.remove(os.path.join(d, name))
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(d)
        os.execv(vdplay, [vdplay, "--watch", "MAIN"])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    if not read_until(fd, HELP.encode()):
        raise SystemExit("the menu never appeared")
    time.sleep(0.5)
    latencies = {"in place": [], "rename": []}
    # The terminal gets only the cells that changed, so each new help text differs from the one
    # before in every cell: one capital letter, repeated, a different one each time.
    letters, turn = "BCDEFGHJKLMNOPQSTUVWXYZ", 0
    for i in range(o.reloads):
        for how in latencies:
            marker = letters[turn % len(letters)] * 16
            turn += 1
            text = original.replace(HELP, marker)
            # Counted from just before the write begins, so a busy machine that holds the writer
            # up between its write and its clock reading cannot make the figure look better.
            written = time.monotonic()
            if how == "in place":
                with open(script, "w", encoding="cp437") as f:
                    f.write(text)
            else:
                with open(script + ".new", "w", encoding="cp437") as f:
                    f.write(text)
                os.rename(script + ".new", script)
            if not read_until(fd, marker.encode()):
                raise SystemExit(f"reload {marker!r} never appeared")
            latencies[how].append(time.monotonic() - written)
            time.sleep(0.2)
    os.write(fd, b"\x03")  # Ctrl-C ends the player
    read_until(fd, b"\0", 0.3)
    os.waitpid(pid, 0)
    os.close(fd)
    for how, values in latencies.items():
        print(f"reload latency ({how}), write to redrawn screen: median "
              f"{statistics.median(values) * 1e3:.1f} ms (min {min(values) * 1e3:.1f}, max "
              f"{max(values) * 1e3:.1f}, {len(values)} saves)")
    shutil.rmtree(d)


if __name__ == "__main__":
    main()
