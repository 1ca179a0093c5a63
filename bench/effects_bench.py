#!/usr/bin/env python3
"""The saver's effects beside the peer hack and beside the floor clients.

    bench/effects_bench.py BUILD_BIN_DIR [--compare=OTHER_BIN_DIR] [--rounds=3]
        [--seconds=10] [--off-seconds=5] [--sessions=x11,x11-4k,sway,weston]
        [--cpus=LIST] [--json=FILE]

BUILD_BIN_DIR is the bin/ of a build with the benchmarks (cmake --preset
bench). In every session, each round runs, one after another and each on a
server of its own started afresh:

  marquee, puzzle    "/S" with that effect alone (effect_saver)
  floor-marquee      floor_x11 or floor_wayland: each refresh, a block of the
                     marquee picture's size one pixel further, on the server
                     where X allows it; the least a marquee picture costs
  floor-puzzle       the same with a puzzle tile's block, one slide step
  hack               slidescreen -root at its defaults (X only)
  marquee', puzzle'  the same runs of the --compare build

Sessions: x11 (Xvfb 1920 x 1080), x11-4k (Xvfb 3840 x 2160, for memory), sway
(headless, one 1920 x 1080 output at 60 Hz, layer-shell overlays) and weston
(headless, 1920 x 1080 at its own pace, full-screen xdg-shell windows); the
refresh the figures are set beside is the floor client's pictures a second.
The Wayland compositors and their clients run as an ordinary user (nobody,
when started as root). Every process of a run is kept to the CPUs of --cpus
(by default the two idlest over a second before the rounds).

Per run, after 2 s of start-up, over --seconds: wakeups a second (voluntary
context switches of the client, all its threads), the CPU of the client and
of the server (the scheduler's own count), the pictures shown (on X, bursts of
damage on the screen; on Wayland, the client's wl_surface commits, counted in
the client by commit_counter.so), steady resident memory (the median of one
sample a second) and the peak (VmHWM), and the X server's growth over the run
(resident memory, and the bytes of pixmaps the client holds). Then, with the
outputs powered off (X: DPMS, where the server has it; sway: "output * dpms
off"; weston: its idle timeout, after which it sleeps and sends no frame
callbacks), wakeups and CPU over --off-seconds. A session that cannot power
its outputs off says so.

Each figure is printed as the median of the rounds with their range, beside
its reference, with the ratio taken in each round and then its median, so
that what the machine does meanwhile weighs alike on both.
"""
import argparse
import json
import os
import pwd
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HACK = "/usr/libexec/xscreensaver/slidescreen"
REFRESH_HZ = 60
WARM_UP_S = 2.0
CREDIT_LINE_PX = 9  # "Arial" 6 points at 96 dpi
MB = 1024 * 1024

SESSIONS = {
    "x11": ("x11", 1920, 1080),
    "x11-4k": ("x11", 3840, 2160),
    "sway": ("sway", 1920, 1080),
    "weston": ("weston", 1920, 1080),
}


# The puzzle's grid at the default settings (8 columns, 5 rows, steps of 4
# and 1), fitted to the screen as the saver fits it: the tile's size and a
# horizontal step, for the floor client and for the pixmaps the effect needs.
def divisor_at_most(n, k):
    while n % k:
        k -= 1
    if k == 1:
        k = 2
        while n % k:
            k += 1
    return k


def puzzle_tile(width, height):
    usable = height - CREDIT_LINE_PX
    tile_w = width // divisor_at_most(width, 8)
    tile_h = usable // divisor_at_most(usable, 5)
    step = 4
    while tile_w % step:
        step -= 1
    return tile_w, tile_h, step, usable


# The server pixmaps an effect needs on X: the form, both marquee pictures
# and, for the puzzle, the square picture and the hole's tile.
def pixmaps_needed(effect, width, height):
    tile_w, tile_h, _, usable = puzzle_tile(width, height)
    pixels = width * height + 553 * 130 + 115 * 117
    if effect == "puzzle":
        pixels += usable * usable + tile_w * tile_h
    return 4 * pixels


# --- /proc -----------------------------------------------------------------

def tasks(pid):
    try:
        return os.listdir(f"/proc/{pid}/task")
    except OSError:
        return []


def cpu_ns(pid):
    total = 0
    for task in tasks(pid):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total


def wakeups(pid):
    total = 0
    for task in tasks(pid):
        try:
            with open(f"/proc/{pid}/task/{task}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def status_kb(pid, field):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def idlest_cpus(count):
    """The CPUs, of those this process may use, that were idlest over a
    second: other work on this shared machine stays off the runs' CPUs, and
    two benches run at once pick different ones."""
    def times():
        with open("/proc/stat") as f:
            rows = [line.split() for line in f if line[:3] == "cpu" and line[3].isdigit()]
        return {int(r[0][3:]): (sum(map(int, r[1:])), int(r[4]) + int(r[5])) for r in rows}
    before = times()
    time.sleep(1)
    after = times()
    allowed = [cpu for cpu in os.sched_getaffinity(0) if cpu in before and cpu in after]
    idle = {cpu: (after[cpu][1] - before[cpu][1]) / max(1, after[cpu][0] - before[cpu][0])
            for cpu in allowed}
    return ",".join(str(cpu) for cpu in sorted(sorted(idle, key=idle.get, reverse=True)[:count]))


# --- servers ---------------------------------------------------------------

def ordinary_user():
    """The user to run Wayland sessions as: nobody when we are root."""
    if os.geteuid() != 0:
        return None
    return pwd.getpwnam("nobody")


def as_user(user, argv):
    if user is None:
        return argv
    return ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups", "--"] + argv


def wait_for(test, seconds, what):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if test():
            return
        time.sleep(0.05)
    raise RuntimeError(what)


class Server:
    """One display server of a run, and what a run asks of it."""

    def __init__(self, kind, width, height, folder, args):
        self.kind, self.width, self.height = kind, width, height
        self.folder, self.cpus, self.bin = folder, args.cpus, args.bin
        self.user = None if kind == "x11" else ordinary_user()
        self.env = {"PATH": "/usr/bin:/bin", "HOME": folder}
        self.process = self.monitor = None
        self.started = time.monotonic()
        # weston's idle timeout: after start-up and the run's measuring.
        self.idle_after = int(WARM_UP_S + args.seconds + 3)
        runtime = os.path.join(folder, "runtime")
        os.mkdir(runtime, 0o700)
        if self.user is not None:
            os.chown(runtime, self.user.pw_uid, self.user.pw_gid)
        self.env["XDG_RUNTIME_DIR"] = runtime
        self.log = open(os.path.join(folder, "server.log"), "w")
        try:
            getattr(self, "start_" + kind)()
        except BaseException:
            self.stop()
            raise

    def pinned(self, argv):
        return ["taskset", "-c", self.cpus] + argv

    def start_x11(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            self.pinned(["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                         f"{self.width}x{self.height}x24", "-noreset", "-nolisten", "tcp"]),
            pass_fds=(write_end,), stdout=self.log, stderr=self.log)
        os.close(write_end)
        ready, _, _ = select.select([read_end], [], [], 20)
        number = os.read(read_end, 32).decode().strip() if ready else ""
        os.close(read_end)
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number
        self.monitor = subprocess.Popen(self.pinned([self.bin + "/x11_pictures"]), env=self.env,
                                        text=True, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            self.pictures_and_pixmaps()
        except (OSError, ValueError):
            raise RuntimeError(f"Xvfb on :{number} does not answer: {self.log_tail(3)}") from None

    def start_sway(self):
        config = os.path.join(self.folder, "sway.conf")
        with open(config, "w") as f:
            f.write(f"xwayland disable\noutput HEADLESS-1 mode {self.width}x{self.height}@60Hz position 0 0\n")
        os.chmod(config, 0o644)
        env = dict(self.env, WLR_BACKENDS="headless", WLR_HEADLESS_OUTPUTS="1",
                   WLR_RENDERER="pixman", WLR_LIBINPUT_NO_DEVICES="1")
        self.process = subprocess.Popen(self.pinned(as_user(self.user, ["sway", "-c", config])),
                                        env=env, stdout=self.log, stderr=self.log)
        self.wait_for_socket()
        runtime = self.env["XDG_RUNTIME_DIR"]
        wait_for(lambda: any(n.startswith("sway-ipc.") for n in os.listdir(runtime)), 20,
                 "sway did not open its IPC socket")
        ipc = next(n for n in os.listdir(runtime) if n.startswith("sway-ipc."))
        self.env["SWAYSOCK"] = os.path.join(runtime, ipc)

    def start_weston(self):
        self.process = subprocess.Popen(
            self.pinned(as_user(self.user, [
                "weston", "--backend=headless-backend.so", f"--width={self.width}",
                f"--height={self.height}", "--use-pixman", f"--idle-time={self.idle_after}",
                "--socket=wayland-bench"])),
            env=self.env, stdout=self.log, stderr=self.log)
        self.started = time.monotonic()
        self.wait_for_socket()

    def wait_for_socket(self):
        runtime = self.env["XDG_RUNTIME_DIR"]

        def socket():
            return [n for n in os.listdir(runtime) if n.startswith("wayland-") and not n.endswith(".lock")]
        wait_for(lambda: socket() or self.process.poll() is not None, 20, f"{self.kind} did not start")
        if not socket():
            raise RuntimeError(f"{self.kind} ended at start: {self.log_tail(3)}")
        self.env["WAYLAND_DISPLAY"] = socket()[0]
        time.sleep(0.5)  # its outputs made

    def log_tail(self, lines=1):
        self.log.flush()
        with open(self.log.name) as f:
            return " | ".join(f.read().splitlines()[-lines:])

    def pictures_and_pixmaps(self):
        """On X: the pictures shown so far, and the clients' pixmap bytes."""
        self.monitor.stdin.write("?\n")
        self.monitor.stdin.flush()
        pictures, pixmaps = self.monitor.stdout.readline().split()
        return int(pictures), int(pixmaps)

    def command(self, argv):
        return subprocess.run(as_user(self.user, argv), env=self.env, capture_output=True, text=True,
                              timeout=20)

    def power_off(self):
        """Powers the outputs off; the reason why not, or None."""
        if self.kind == "x11":
            self.command(["xset", "dpms", "force", "off"])
            if "Monitor is Off" not in self.command(["xset", "q"]).stdout:
                return "the X server has no DPMS"
            return None
        if self.kind == "sway":
            self.command(["swaymsg", "output * dpms off"])
            outputs = json.loads(self.command(["swaymsg", "-r", "-t", "get_outputs"]).stdout or "[]")
            if not outputs or any(o.get("dpms", True) for o in outputs):
                return f"sway left its output on (its log: {self.log_tail().split('] ')[-1]})"
            return None
        # weston sleeps once its idle timeout has passed without input (none
        # comes: the headless backend has no input devices); its fade-out
        # takes about a second.
        time.sleep(max(0.0, self.started + self.idle_after + 2.0 - time.monotonic()))
        return None

    def stop(self):
        for process in (self.monitor, self.process):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.log.close()


# --- runs ------------------------------------------------------------------

def run_commands(kind, width, height, bin_dir, compare):
    backend = "x11" if kind == "x11" else "wayland"
    floor = f"{bin_dir}/floor_{backend}"
    tile_w, tile_h, step, _ = puzzle_tile(width, height)
    runs = {
        "marquee": [f"{bin_dir}/effect_saver", f"--backend={backend}", "--effect=marquee"],
        "puzzle": [f"{bin_dir}/effect_saver", f"--backend={backend}", "--effect=puzzle"],
        "floor-marquee": [floor, "--shape=marquee", "--block=553x130", "--step=1"],
        "floor-puzzle": [floor, "--shape=puzzle", f"--block={tile_w}x{tile_h}", f"--step={step}"],
    }
    if kind == "x11":
        runs["hack"] = [HACK, "-root"]
    if compare:
        for effect in ("marquee", "puzzle"):
            runs[effect + "'"] = [f"{compare}/effect_saver", f"--backend={backend}", f"--effect={effect}"]
    return runs


class Pictures:
    """The pictures a client has shown so far."""

    def __init__(self, server, folder):
        self.server = server
        self.file = None
        if server.kind != "x11":
            self.file = os.path.join(folder, "commits")
            with open(self.file, "wb") as f:
                f.write(bytes(8))
            if server.user is not None:
                os.chown(self.file, server.user.pw_uid, server.user.pw_gid)

    def count(self):
        if self.file is None:
            return self.server.pictures_and_pixmaps()[0]
        with open(self.file, "rb") as f:
            return struct.unpack("=Q", f.read(8))[0]


def sample(client, server, pictures):
    return {"t": time.monotonic(), "wakeups": wakeups(client.pid), "client": cpu_ns(client.pid),
            "server": cpu_ns(server.process.pid), "pictures": pictures.count()}


def rates(a, b):
    wall = b["t"] - a["t"]
    return {
        "wakeups": (b["wakeups"] - a["wakeups"]) / wall,
        "cpu_client": 100 * (b["client"] - a["client"]) / 1e9 / wall,
        "cpu_server": 100 * (b["server"] - a["server"]) / 1e9 / wall,
        "pictures": (b["pictures"] - a["pictures"]) / wall,
    }


def measure(name, argv, kind, width, height, args):
    folder = tempfile.mkdtemp(prefix="effects_bench.")
    os.chmod(folder, 0o755)
    server = client = log = None
    try:
        server = Server(kind, width, height, folder, args)
        pictures = Pictures(server, folder)
        env = dict(server.env)
        if kind != "x11":
            env.update(LD_PRELOAD=f"{args.bin}/commit_counter.so", TEZ_BENCH_COMMITS=pictures.file)
            env.pop("SWAYSOCK", None)
        server_rss0 = status_kb(server.process.pid, "VmRSS")
        log = open(os.path.join(folder, "client.log"), "w")
        client = subprocess.Popen(server.pinned(as_user(server.user, argv)), env=env,
                                  stdout=subprocess.DEVNULL, stderr=log)
        time.sleep(WARM_UP_S)
        if client.poll() is not None:
            log.flush()
            with open(log.name) as f:
                raise RuntimeError(f"{name} ended at start: {f.read().strip()[-300:]} "
                                   f"(the server's log: {server.log_tail(3)})")
        first = sample(client, server, pictures)
        resident = []
        end = first["t"] + args.seconds
        while time.monotonic() < end:
            time.sleep(min(1.0, max(0.0, end - time.monotonic())))
            resident.append(status_kb(client.pid, "VmRSS"))
        last = sample(client, server, pictures)
        figures = rates(first, last)
        figures["rss"] = statistics.median(resident) / 1024
        figures["peak"] = status_kb(client.pid, "VmHWM") / 1024
        figures["server_growth"] = (status_kb(server.process.pid, "VmRSS") - server_rss0) / 1024
        if kind == "x11":
            figures["pixmaps"] = server.pictures_and_pixmaps()[1] / MB
        why_not = server.power_off()
        if why_not is None:
            time.sleep(1.0)
            first = sample(client, server, pictures)
            time.sleep(args.off_seconds)
            off = rates(first, sample(client, server, pictures))
            figures["off_wakeups"] = off["wakeups"]
            figures["off_cpu"] = off["cpu_client"] + off["cpu_server"]
        else:
            figures["off_unavailable"] = why_not
        return figures
    finally:
        if client is not None and client.poll() is None:
            client.send_signal(signal.SIGTERM)
            try:
                client.wait(5)
            except subprocess.TimeoutExpired:
                client.kill()
                client.wait()
        if server is not None:
            server.stop()
        if log is not None:
            log.close()
        shutil.rmtree(folder, ignore_errors=True)


# --- report ----------------------------------------------------------------
# results[run] holds one entry a round, None where the run failed in it; a
# ratio is taken only within a round that has both of its figures.

def spread(values, digits):
    values = [v for v in values if v is not None]
    if not values:
        return "n/a"
    return (f"{statistics.median(values):{digits + 5}.{digits}f} "
            f"[{min(values):.{digits}f}-{max(values):.{digits}f}]")


def ratio_text(values, refs, label):
    pairs = [v / r for v, r in zip(values, refs) if v is not None and r]
    if not pairs:
        return ""
    return f"   {statistics.median(pairs):6.2f} x {label}"


def report(session, results, args, runs):
    kind, width, height = SESSIONS[session]
    server = {"x11": "Xvfb", "sway": "headless sway (pixman)", "weston": "headless weston (pixman)"}[kind]
    effects = ("marquee", "puzzle")

    def column(run, key):
        return [None if r is None else r.get(key) for r in results.get(run, [None] * args.rounds)]

    def constant(value):
        return [value] * args.rounds

    for entries in results.values():
        for r in entries:
            if r is not None:
                r["cpu"] = r["cpu_client"] + r["cpu_server"]
                r["ms_per_picture"] = 10 * r["cpu"] / r["pictures"] if r["pictures"] > 0 else None

    # The refresh, as the floor client sees it: one picture a frame.
    refresh = [REFRESH_HZ if f is None else f for f in column("floor-marquee", "pictures")]
    print(f"\n== {session}: {server} {width} x {height}, refreshing {statistics.median(refresh):.1f} times "
          f"a second; {args.rounds} rounds of {args.seconds:g} s, outputs off {args.off_seconds:g} s; "
          "medians [ranges] ==")

    def block(title, key, digits, reference):
        """reference(run): (figures a round, label) to divide by, or None."""
        print(title)
        for run in runs:
            values = column(run, key)
            if all(v is None for v in values):
                continue
            line = f"  {run:<14} {spread(values, digits)}"
            ref = reference(run)
            if ref is not None:
                line += ratio_text(values, *ref)
            if args.compare and run in effects:
                line += ratio_text(values, column(run + "'", key), run + "'")
            print(line)

    def effect(run):
        return run.rstrip("'") if run.rstrip("'") in effects else None

    def floor(key):
        return lambda run: (column("floor-" + effect(run), key), "floor-" + effect(run)) if effect(run) else None

    def hack(key):
        return lambda run: (column("hack", key), "hack") if run != "hack" else None

    def needed(run):
        return (constant(pixmaps_needed(effect(run), width, height) / MB), "needed") if effect(run) else None

    block("wakeups a second (goal: <= the refresh + 2)", "wakeups", 1,
          lambda run: ([f + 2 for f in refresh], "goal"))
    block("CPU of client + server, % of one core (goal on X: <= 1.5 x the effect's floor)", "cpu", 3,
          floor("cpu"))
    block("  of which the client", "cpu_client", 3, lambda run: None)
    block("pictures shown a second (reference: the refresh)", "pictures", 1, lambda run: (refresh, "refresh"))
    block("CPU per shown picture, ms of one core (client + server)", "ms_per_picture", 3,
          hack("ms_per_picture") if kind == "x11" else floor("ms_per_picture"))
    if kind == "x11":
        peak_goal = 2.0 if width * height > 1920 * 1080 else 1.5
        block("steady resident memory, MB (reference: the hack's)", "rss", 1, hack("rss"))
        block(f"peak resident memory, MB (goal: <= {peak_goal:g} x the hack's)", "peak", 1, hack("peak"))
        block("X server's growth over the run, MB (goal: <= 1.1 x the pixmaps the effect needs)",
              "server_growth", 1, needed)
        block("pixmaps the client holds on the server, MB", "pixmaps", 1, needed)
        for name in effects:
            print(f"  (needed for the {name}: {pixmaps_needed(name, width, height) / MB:.1f} MB: the form, "
                  "the marquee pictures" + (", the square picture and a tile)" if name == "puzzle" else ")"))
    else:
        buffer_mb = width * height * 4 / MB
        block(f"steady resident memory, MB (goal: <= one full-size buffer + 8 MB = {buffer_mb + 8:.1f})",
              "rss", 1, lambda run: (constant(buffer_mb + 8), "goal"))
        block("peak resident memory, MB (goal: <= 1.5 x the steady figure)", "peak", 1,
              lambda run: (column(run, "rss"), "steady"))
    unavailable = sorted({r["off_unavailable"] for entries in results.values() for r in entries
                          if r is not None and "off_unavailable" in r})
    if unavailable:
        print("outputs off: not measured here: " + "; ".join(unavailable))
    else:
        block("outputs off: wakeups a second (goal: <= 1)", "off_wakeups", 1,
              lambda run: (constant(1.0), "goal"))
        block("outputs off: CPU of client + server, % of one core (goal: <= 0.05)", "off_cpu", 3,
              lambda run: (constant(0.05), "goal"))


def main():
    # A run ended from outside still stops the servers and clients it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("bin", help="the bin/ folder of a build with the benchmarks")
    parser.add_argument("--compare", help="the bin/ folder of another build, run in the same rounds")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--off-seconds", type=float, default=5)
    parser.add_argument("--sessions", default="x11,x11-4k,sway,weston")
    parser.add_argument("--cpus", help="the CPUs every process of a run is kept to (taskset -c); "
                        "by default the two idlest over a second before the rounds")
    parser.add_argument("--json", help="also write every round's figures to this file")
    args = parser.parse_args()
    args.cpus = args.cpus or idlest_cpus(2)
    args.bin = os.path.abspath(args.bin)
    args.compare = os.path.abspath(args.compare) if args.compare else None
    sessions = args.sessions.split(",")
    for session in sessions:
        if session not in SESSIONS:
            parser.error(f"no session {session!r} (x11, x11-4k, sway, weston)")
    needed = ["effect_saver", "floor_x11", "x11_pictures"]
    if any(SESSIONS[s][0] != "x11" for s in sessions):
        needed += ["floor_wayland", "commit_counter.so"]
    for folder in [args.bin] + ([args.compare] if args.compare else []):
        for name in needed if folder == args.bin else ["effect_saver"]:
            if not os.path.exists(os.path.join(folder, name)):
                parser.error(f"{folder}/{name} is missing (cmake --preset bench && cmake --build --preset bench)")
    tools = {"x11": ["Xvfb", "xset"], "sway": ["sway", "swaymsg"], "weston": ["weston"]}
    for session in sessions:
        for tool in tools[SESSIONS[session][0]] + (["setpriv"] if os.geteuid() == 0 else []):
            if shutil.which(tool) is None:
                parser.error(f"{tool} is missing, which the {session} session needs")
    if any(SESSIONS[s][0] == "x11" for s in sessions) and not os.access(HACK, os.X_OK):
        parser.error(f"{HACK} is missing (apt-get install xscreensaver-data-extra)")

    order = {s: run_commands(*SESSIONS[s], args.bin, args.compare) for s in sessions}
    results = {s: {name: [None] * args.rounds for name in order[s]} for s in sessions}
    for round_number in range(args.rounds):
        for session in sessions:
            kind, width, height = SESSIONS[session]
            for name, argv in order[session].items():
                print(f"round {round_number + 1}/{args.rounds}: {session} {name}", file=sys.stderr)
                # A run whose server or client fails to start (the machine
                # is shared) is tried again, twice at most.
                for attempt in range(3):
                    try:
                        results[session][name][round_number] = measure(name, argv, kind, width, height, args)
                        break
                    except (RuntimeError, OSError, subprocess.SubprocessError) as error:
                        print(f"  {session} {name}, attempt {attempt + 1}: {error}", file=sys.stderr)
    print(f"effects_bench: {args.bin}" + (f" (' runs: {args.compare})" if args.compare else "") +
          f"; CPUs {args.cpus}")
    for session in sessions:
        report(session, results[session], args, list(order[session]))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
