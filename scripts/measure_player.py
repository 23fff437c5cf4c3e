#!/usr/bin/env python3
"""Measures vdplay as a sysop meets it, on a pseudo-terminal of 80x25:
the time from start to the first complete screen, the CPU a menu left waiting uses, and the
peak memory.

    scripts/measure_player.py [--vdplay build/player/vdplay] [--dir examples] [--script MAIN]
                              [--marker "Vandrel 1.00"] [--wait 10] [--runs 20]
"""
import argparse, fcntl, os, pty, select, statistics, struct, termios, time


def spawn(vdplay, directory, script):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(directory)
        os.execv(vdplay, [vdplay, script])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


def read_until(fd, marker, timeout=10.0):
    seen, end = b"", time.monotonic() + timeout
    while marker not in seen and time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                seen += os.read(fd, 65536)
            except OSError:
                break
    return marker in seen


def drain(fd, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if ready:
            try:
                os.read(fd, 65536)
            except OSError:
                return


def finish(pid, fd):
    os.write(fd, b"\x03")  # Ctrl-C: the player hands the terminal back and ends
    drain(fd, 0.3)
    os.waitpid(pid, 0)
    os.close(fd)


def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def peak_kb(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
    return -1


def main():
    a = argparse.ArgumentParser()
    a.add_argument("--vdplay", default="build/player/vdplay")
    a.add_argument("--dir", default="examples")
    a.add_argument("--script", default="MAIN")
    a.add_argument("--marker", default="Vandrel 1.00")
    a.add_argument("--wait", type=float, default=10.0)
    a.add_argument("--runs", type=int, default=20)
    o = a.parse_args()
    vdplay, marker = os.path.abspath(o.vdplay), o.marker.encode("cp437")

    times = []
    for _ in range(o.runs):
        start = time.monotonic()
        pid, fd = spawn(vdplay, o.dir, o.script)
        ok = read_until(fd, marker)
        times.append(time.monotonic() - start)
        finish(pid, fd)
        if not ok:
            raise SystemExit(f"the marker {o.marker!r} never appeared")
    print(f"first complete screen: median {statistics.median(times) * 1e3:.1f} ms "
          f"(min {min(times) * 1e3:.1f}, max {max(times) * 1e3:.1f}, {o.runs} runs)")

    pid, fd = spawn(vdplay, o.dir, o.script)
    read_until(fd, marker)
    cpu0, t0 = cpu_seconds(pid), time.monotonic()
    drain(fd, o.wait)
    cpu, wall = cpu_seconds(pid) - cpu0, time.monotonic() - t0
    print(f"menu left waiting: {cpu:.2f} s CPU (user+sys) in {wall:.1f} s wall = "
          f"{100 * cpu / wall:.2f} % of one core")
    print(f"peak memory (VmHWM): {peak_kb(pid)} kB")
    finish(pid, fd)


if __name__ == "__main__":
    main()
