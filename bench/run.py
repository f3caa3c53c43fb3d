#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 kiv-gps developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Benchmarks kiv-gps against a bare Qt Quick window and prints markdown tables.

Builds kiv-bench if needed, then runs everything inside tests/harness.sh (its
own Xvfb with Mesa's software renderer, a 1920 x 1080 screen unless
KIV_HARNESS_SCREEN says otherwise, private D-Bus buses) with openbox managing
the screen, so that full screen works as on a desktop. Application (A) and
bare window (B) runs alternate, A B A B ..., and every figure is given as
median [min-max] over the runs, next to the same figure of the bare windows
from the same run and their ratio. There are two bare windows: "bare", on the
renderer kiv-gps chooses on the machine (the like-for-like reference every
target is stated against), and "bare-gl", on Qt's default, OpenGL.

    bench/run.py                       # the full run, about 25 minutes
    bench/run.py --quick               # a short run, for trying changes (about 15 minutes)
    bench/run.py --phases startup,idle # some of the measurements only
    bench/run.py --variant late,build=../other/build       # a variant build, in the same runs
    bench/run.py --variant nodepth,env=QSG_NO_DEPTH_BUFFER=1 # or the same build in another environment

Every program keeps a cache folder of its own (XDG_CACHE_HOME, with Mesa's
shader cache, Qt's QML and shader caches in it): "warm" runs reuse one that
was filled by a first, uncounted start, as a user's second start does;
"cold" runs get an empty one each, as the very first start does.
"""

import argparse
import glob
import json
import os
import platform
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# Linearity is judged from 40 up: from a few dozen moving satellites the radar is
# repainted as one rectangle, a step down from many small repaints at 12.
COUNTS = [12, 40, 90, 150]
COUNTS_ARG = ",".join(map(str, COUNTS))
# The decode figures of docs/performance.md are for the same counts.
GPSD_COUNTS = [12, 40, 140]
PHASES = ["startup", "startup-instructions", "quiet", "report", "callgrind", "memory", "idle", "frames",
          "animations"]
# The bare windows: like for like, and Qt's default renderer.
BARES = ["bare", "bare-gl"]
# The sides measured before the real program and the minimal bare window were,
# kept as variants by these names (--variant bench-app, --variant bench-bare):
# kiv-bench's own window (a scripted source with 30 satellites before the first
# frame) and its bare window (QApplication, the bench binary, more imports).
OLD_SIDES = ["bench-app", "bench-bare"]
# Frames with nothing to draw: counted for this long after the first frame, then a
# resize and its aftermath; the satellites of the constant sky.
QUIET_MS = 8000
RESIZED_MS = 3000
# The first reports may draw; after them nothing changes that is shown.
SETTLE_MS = 2000
QUIET_SATELLITES = 40
ANIMATION_COUNTS = [40, 140]
# Idle through gpsd full screen, besides the windowed counts.
FULL_COUNTS = [40, 140]
SCREEN = "1920x1080x24"
# A frame within 20 ms keeps a 60 Hz pace (16.7 ms) with room for the timer's jitter.
FRAME_LIMIT_MS = 20.0
# At most one frame in 30 may miss it.
MISSED_SHARE = 1 / 30
# No gap in a move may be longer.
PAUSE_LIMIT_MS = 50.0
MIB = 1024.0  # VmRSS, VmHWM and ru_maxrss are in KiB
# Threads of one process, by name: the scene graph's render thread, Mesa's rasterisers.
GROUPS = ["main", "render", "rasterisers", "other"]


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="fewer runs and samples, shorter idle runs")
    parser.add_argument("--runs", type=int, help="interleaved runs per side (default 10 start-ups, 3 of "
                                                 "the rest; quick 3 and 2)")
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    parser.add_argument("--variant", action="append", default=[], metavar="NAME[,build=DIR][,env=VAR=VALUE]...",
                        help="a variant of the application, measured as one more side against the current "
                             "one: another build folder, more environment, or both; may be repeated")
    parser.add_argument("--phases", default=",".join(PHASES),
                        help="comma-separated, of: " + ", ".join(PHASES))
    parser.add_argument("--no-callgrind", action="store_true", help="skip the instruction counts")
    parser.add_argument("--idle-seconds", type=int, help="length of each idle run (default 60, quick 15)")
    parser.add_argument("--json", help="also write all raw figures to this file")
    args = parser.parse_args()
    args.phases = [p for p in args.phases.split(",") if p]
    unknown = set(args.phases) - set(PHASES)
    if unknown:
        parser.error("unknown phases: " + ", ".join(sorted(unknown)))
    if args.no_callgrind and "callgrind" in args.phases:
        args.phases.remove("callgrind")
    return args


def build(build_dir, tools=True):
    """The programs; with tools, the instruments too (a variant's build takes the current one's)."""
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        subprocess.check_call(["cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=RelWithDebInfo"],
                              stdout=subprocess.DEVNULL)
    targets = ["kiv-bench", "kiv-gps", "kivgps_gpsd"]
    if tools:
        targets += ["kiv-bench-gpsd", "kiv-bench-bare", "kivframeprobe"]
    subprocess.check_call(["cmake", "--build", build_dir, "-j", str(min(8, os.cpu_count() or 2)), "--target"]
                          + targets, stdout=subprocess.DEVNULL)


# --- the programs under test -------------------------------------------------

class Side:
    """One program under test. mode "app" or "bare" says what it stands for in the tables. Start-up,
    frames with nothing to draw and idle through gpsd run the real programs from outside, timed
    by the frame probe: kiv-gps on a gpsd stand-in ("app") and the minimal bare window
    kiv-bench-bare ("bare"). The other phases need the bench's own instruments inside the
    process and run kiv-bench app and kiv-bench bare, as do the old sides (OLD_SIDES) everywhere."""

    def __init__(self, name, build_dir, mode, env=None, options=(), bench_only=False):
        self.name, self.mode = name, mode
        self.options = tuple(options)
        self.build_dir = build_dir
        self.bench = os.path.join(build_dir, "bench", "kiv-bench")
        self.bare = os.path.join(build_dir, "bench", "bare", "kiv-bench-bare")
        self.probe = os.path.join(build_dir, "bench", "probe", "libkivframeprobe.so")
        self.standin = os.path.join(build_dir, "bench", "kiv-bench-gpsd")
        self.app = os.path.join(build_dir, "kiv-gps")
        self.env = env or {}
        self.bench_only = bench_only
        self.warm_cache = None

    @staticmethod
    def variant(option, default_build):
        name, *parts = option.split(",")
        build_dir, env = default_build, {}
        for part in parts:
            key, _, value = part.partition("=")
            if key == "build":
                build_dir = os.path.abspath(value)
            elif key == "env":
                var, _, val = value.partition("=")
                env[var] = val
            else:
                raise SystemExit("--variant %s: unknown part %r" % (option, part))
        if name in ["app"] + BARES or name.endswith("-full"):
            raise SystemExit("--variant: the names app, %s and *-full are taken" % ", ".join(BARES))
        if name in OLD_SIDES:
            side = Side(name, build_dir, name.split("-")[1], env, bench_only=True)
        else:
            side = Side(name, build_dir, "app", env)
        # The instruments are the current build's, whatever the variant's build.
        tools = Side(name, default_build, "app")
        side.bare, side.probe, side.standin = tools.bare, tools.probe, tools.standin
        return side

    def cmd(self, run, *options, size=None, full=False):
        if self.mode == "bare" and size and not full:
            options += ("--size", size)
        if full:
            options += ("--full", 1)
        return [self.bench, self.mode, run] + [str(o) for o in options + self.options]

    def outside_cmd(self, size=None, full=False):
        """The real program, as a user starts it; None for the old sides."""
        if self.bench_only:
            return None
        if self.mode == "app":
            return [self.app] + (["--mode", "full"] if full else [])
        opts = list(self.options)
        if "--renderer" in self.options:
            opts = ["--renderer", "opengl"]
        return [self.bare] + opts + (["--mode", "full"] if full else ["--size", size] if size else [])


class StandIn:
    """kiv-bench-gpsd for the real application, until stopped."""

    def __init__(self, build_side, satellites, seconds, constant=False, interval=1000):
        cmd = [build_side.standin, "--satellites", str(satellites), "--seconds", str(seconds),
               "--interval", str(interval)]
        if constant:
            cmd += ["--constant", "1"]
        self.proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, text=True)
        self.port = json.loads(self.proc.stdout.readline())["port"]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()


def probed(side, folders, cache, out, standin=None, **probe):
    """The environment of a real program run with the frame probe writing to `out`."""
    env = environment(side, cache, XDG_RUNTIME_DIR=folders.new("runtime", 0o700),
                      XDG_CONFIG_HOME=folders.new("config"), LD_PRELOAD=side.probe, KIV_PROBE_OUT=out)
    env.update({"KIV_PROBE_" + key.upper(): str(value) for key, value in probe.items()})
    if standin:
        env["GPSD_SERVER"] = "127.0.0.1:%d" % standin.port
    return env


def probe_lines(path):
    with open(path) as f:
        lines = [json.loads(line) for line in f if line.startswith("{")]
    os.unlink(path)
    return lines


class Folders:
    """Temporary folders of one run, all removed at its end."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="kiv-bench.")
        self.count = 0

    def new(self, name, mode=0o755):
        self.count += 1
        path = os.path.join(self.root, "%s.%d" % (name, self.count))
        os.mkdir(path, mode)
        return path

    def copy(self, source, name):
        self.count += 1
        path = os.path.join(self.root, "%s.%d" % (name, self.count))
        shutil.copytree(source, path, symlinks=True)
        return path

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


def environment(side, cache, **extra):
    env = dict(os.environ, XDG_CACHE_HOME=cache, MESA_SHADER_CACHE_DIR=cache)
    env.update(side.env)
    env.update(extra)
    return env


class Child:
    """One kiv-bench process: its JSON lines, its resource usage, its start time."""

    def __init__(self, cmd, env=None):
        self.out = tempfile.TemporaryFile(mode="w+")
        self.err = tempfile.TemporaryFile(mode="w+")
        self.cmd = cmd
        self.spawned_ns = time.monotonic_ns()
        self.proc = subprocess.Popen(cmd, stdout=self.out, stderr=self.err, env=env)
        self.rusage = None
        self.status = None

    def wait(self, timeout):
        deadline = time.monotonic() + timeout
        while True:
            pid, status, rusage = os.wait4(self.proc.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                self.proc.kill()
                pid, status, rusage = os.wait4(self.proc.pid, 0)
                break
            time.sleep(0.01)
        self.proc.returncode = os.waitstatus_to_exitcode(status)  # reaped here, not by Popen
        self.status, self.rusage = self.proc.returncode, rusage
        self.out.seek(0)
        self.err.seek(0)
        self.lines = [json.loads(line) for line in self.out if line.startswith("{")]
        self.stderr = self.err.read()
        self.out.close()
        self.err.close()
        if self.status != 0:
            raise RuntimeError("%s failed (%s):\n%s" % (" ".join(self.cmd), self.status, self.stderr))
        for line in self.stderr.splitlines():
            if line.startswith("kiv-bench:"):
                note(line)
        return self


NOTES = []


def note(text):
    if text not in NOTES:
        NOTES.append(text)
        print(text, file=sys.stderr)


# --- figures -----------------------------------------------------------------

def spread(values):
    """median, min, max"""
    return statistics.median(values), min(values), max(values)


def fmt(values, scale=1.0, digits=2):
    if not values:
        return "—"
    med, lo, hi = spread([v * scale for v in values])
    return "%.*f [%.*f–%.*f]" % (digits, med, digits, lo, digits, hi)


def ratios(a, b):
    return [x / y for x, y in zip(a, b) if y > 0]


def median_ratio(a, b):
    return statistics.median(a) / statistics.median(b) if a and b and statistics.median(b) > 0 else None


def ms(ns):
    return ns / 1e6


# --- /proc of another process ------------------------------------------------

def read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return None


def thread_times(pid):
    """{tid: (name, run time in ns)} from the scheduler's per-thread statistics."""
    times = {}
    for task in glob.glob("/proc/%d/task/*" % pid):
        name, stat = read(task + "/comm"), read(task + "/schedstat")
        if name is not None and stat:
            times[int(os.path.basename(task))] = (name.strip(), int(stat.split()[0]))
    return times


def group_of(pid, tid, name):
    if tid == pid:
        return "main"
    if name.startswith("QSGRenderThread") or name.startswith("QSGSoftwareRend"):
        return "render"
    if name.startswith("llvmpipe-"):
        return "rasterisers"
    return "other"


class Snapshot:
    """CPU time of a process's threads and its memory, at one moment."""

    def __init__(self, pid):
        self.pid = pid
        self.wall = time.monotonic_ns()
        self.threads = thread_times(pid)
        self.memory = {}
        for line in (read("/proc/%d/status" % pid) or "").splitlines():
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM", "RssAnon", "RssFile"):
                self.memory[key] = int(value.split()[0])


class CpuMeter:
    """CPU time of a process by thread group, summed from snapshots taken often
    enough that a thread that ends between two of them loses little."""

    def __init__(self, pid):
        self.pid = pid
        self.first = self.last = Snapshot(pid)
        self.spent = dict.fromkeys(GROUPS, 0)

    def sample(self):
        now = Snapshot(self.pid)
        for tid, (name, runtime) in now.threads.items():
            before = self.last.threads.get(tid)
            # A thread new since the last snapshot ran all its time since then.
            self.spent[group_of(self.pid, tid, name)] += runtime - (before[1] if before else 0)
        self.last = now

    def result(self):
        """({group: share of a core}, with "process" the total; memory at the last sample)"""
        wall = self.last.wall - self.first.wall
        shares = {group: value / wall for group, value in self.spent.items()}
        shares["process"] = sum(self.spent.values()) / wall
        return shares, self.last.memory


# --- the measurements --------------------------------------------------------

def prime(sides, folders, standin):
    """Fills each side's warm cache folder as a user's second start finds it: a
    first start fills Mesa's and Qt's caches, but llvmpipe compiles some of its
    code again on the next start, which stores it too. Returns the app's window
    size."""
    size = None
    for side in sides:
        side.warm_cache = folders.new("cache-" + side.name)
        for _ in range(2):
            line = start_once(side, side.warm_cache, size, folders, standin)[0]
        if side.mode == "app" and size is None:
            size = "%dx%d" % (line["width"], line["height"])
    return size


def start_once(side, cache, size, folders, standin, wrapper=()):
    """One start to the first frame: (its figures, the Child). The real programs end at the
    probe's first frame, the old sides after their own."""
    outside = side.outside_cmd(size)
    if outside is None:
        child = Child(list(wrapper) + side.cmd("startup", size=size), environment(side, cache)).wait(600)
        line = child.lines[0]
        threads = line.get("threadsNs", {})
        return dict(line, ns=line["frameNs"], renderNs=threads.get("render", 0) + threads.get("rasterisers", 0),
                    VmHWM=line.get("memory", {}).get("VmHWM", 0)), child
    out = os.path.join(folders.root, "probe.%d" % folders.count)
    env = probed(side, folders, cache, out, standin if side.mode == "app" else None, exit="first")
    child = Child(list(wrapper) + outside, env).wait(600)
    line = probe_lines(out)[0]
    return dict(line, mainCpuNs=line["mainCpuNs"], processCpuNs=line["processCpuNs"], renderNs=0), child


def startup(sides, runs, size, folders, results, standin):
    # Warm and cold alternate too, so that both see the same machine.
    for _ in range(runs):
        for cache in ("warm", "cold"):
            for side in sides:
                folder = side.warm_cache if cache == "warm" else folders.new("cold")
                line, child = start_once(side, folder, size, folders, standin)
                if cache == "cold":
                    shutil.rmtree(folder, ignore_errors=True)
                results.setdefault(cache, {}).setdefault(side.name, []).append({
                    "frameMs": ms(line["ns"] - child.spawned_ns),
                    "mainCpuMs": ms(line["mainCpuNs"]),
                    "processCpuMs": ms(line.get("processCpuNs", 0)),
                    "renderCpuMs": ms(line["renderNs"]),
                    "rasteriserCpuMs": 0.0,
                    "rssAtFrameKb": line.get("VmHWM", 0),
                    "peakRssKb": child.rusage.ru_maxrss,
                    "threaded": line["threaded"],
                })


def startup_instructions(sides, size, folders, results, standin):
    """Instructions to the first frame, all threads, warm caches: callgrind over the whole start,
    which the probe ends at the first swap."""
    if not shutil.which("valgrind"):
        note("valgrind not found: no start-up instruction counts")
        return
    out = folders.new("callgrind-startup")
    for side in sides:
        path = os.path.join(out, side.name)
        wrapper = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + path]
        start_once(side, side.warm_cache, size, folders, standin, wrapper)
        with open(path) as f:
            for line in f:
                m = re.match(r"(?:summary|totals): (\d+)", line)
                if m:
                    results[side.name] = [int(m.group(1))]
                    break


def quiet(sides, runs, size, folders, results):
    """Frames with nothing to draw: the real programs on a constant sky, no input; the frames in
    the QUIET_MS after the first, then a resize and the RESIZED_MS after it. Full screen too."""
    for _ in range(runs):
        for side in sides:
            if side.bench_only:
                continue
            for full in (False, True):
                standin = StandIn(side, QUIET_SATELLITES, 60, constant=True) if side.mode == "app" else None
                out = os.path.join(folders.root, "probe.q%d" % folders.count)
                w, h = (int(v) for v in size.split("x"))
                probe = dict(quit_ms=QUIET_MS + RESIZED_MS + 500)
                if not full:
                    probe.update(resize="%dx%d" % (w + 120, h + 80), resize_ms=QUIET_MS)
                try:
                    Child(side.outside_cmd(size, full),
                          probed(side, folders, side.warm_cache, out, standin, **probe)).wait(60)
                finally:
                    if standin:
                        standin.stop()
                lines = probe_lines(out)
                frames = [line["ns"] for line in lines if "frame" in line]
                first = frames[0]
                cell = results.setdefault(side.name, {}).setdefault("full" if full else "window", {})
                resized = [line["resize"] for line in lines if "resize" in line]
                # Up to the resize, should its timer fire a little early.
                end = min([QUIET_MS] + [(t - first) / 1e6 for t in resized])
                after = [(t - first) / 1e6 for t in frames[1:]]
                cell.setdefault("quiet", []).append(sum(1 for t in after if t < end))
                cell.setdefault("settled", []).append(sum(1 for t in after if SETTLE_MS < t < end))
                if resized:
                    cell.setdefault("resized", []).append(
                        sum(1 for t in frames if 0 <= t - resized[0] <= RESIZED_MS * 1e6))


def reports(sides, runs, samples, spacing, size, results, threaded):
    for _ in range(runs):
        for side in sides:
            child = Child(side.cmd("report", "--counts", COUNTS_ARG, "--samples", samples, "--warmup", 1,
                                   "--spacing", spacing, size=size),
                          environment(side, side.warm_cache)).wait(1800)
            for line in child.lines:
                # The application's loop; the OpenGL bare window's is threaded whatever it is.
                if side.mode == "app":
                    threaded.add(line["threaded"])
                key = "%s/%d" % (line["page"], line["n"])
                figures = {
                    "mainToSwap": line["cpuNs"],
                    "processToSwap": line["processToSwapNs"],
                    "wall": line["wallNs"],
                    "frames": line["frames"],
                }
                for group in ["process"] + GROUPS:
                    figures[group] = [t[group] for t in line["threadsNs"]]
                cell = results.setdefault(side.name, {}).setdefault(key, {})
                # One median a run: the runs, not the reports, are the samples.
                for name, values in figures.items():
                    if values:
                        cell.setdefault(name, []).append(statistics.median(values))


def instructions(sides, size, folders, results):
    """Instructions per report, main thread and all threads, counted by callgrind."""
    if not shutil.which("valgrind"):
        note("valgrind not found: no instruction counts")
        return
    out = folders.new("callgrind")
    for side in sides:
        # Counts repeat to within a few per cent: one report a cell will do.
        cmd = ["valgrind", "--tool=callgrind", "--instr-atstart=no",
               "--separate-threads=yes", "--callgrind-out-file=%s/%s.%%p" % (out, side.name)]
        # llvmpipe then rasterises on the render thread: all its work is counted, in
        # one thread, without threads that only slow valgrind down.
        env = environment(side, side.warm_cache, LP_NUM_THREADS="0")
        try:
            Child(cmd + side.cmd("report", "--counts", COUNTS_ARG, "--samples", 1, "--warmup", 1, size=size), env).wait(1800)
        except RuntimeError as error:
            # The timings stand without the counts.
            note("callgrind run failed, no instruction counts: %s" % str(error).splitlines()[0])
            results.clear()
            return
        # The main thread dumps "report ..." from the report to the swap; the render
        # thread "frame report ..." for the frame that followed.
        for path in glob.glob("%s/%s.*.*-*" % (out, side.name)):
            desc, total = None, None
            with open(path) as f:
                for line in f:
                    m = re.match(r"desc: Trigger: Client Request: (frame )?report page=(\S+) n=(\d+)", line)
                    if m:
                        desc = ("render" if m.group(1) else "main", "%s/%s" % m.groups()[1:])
                    m = re.match(r"(?:summary|totals): (\d+)", line)
                    if m:
                        total = int(m.group(1))
                        break
            if desc and total is not None:
                cell = results.setdefault(side.name, {}).setdefault(desc[1], {})
                cell.setdefault(desc[0], []).append(total)
    for cells in results.values():
        for cell in cells.values():
            # One sample a cell; with more, main and render pair up in order.
            cell["all"] = [m + r for m, r in zip(cell.get("main", []), cell.get("render", []))]


def frames(sides, runs, seconds, size, results):
    for _ in range(runs):
        for side in sides:
            for n in (COUNTS if side.mode == "app" else [0]):
                child = Child(side.cmd("frames", "--seconds", seconds, "--satellites", n, size=size),
                              environment(side, side.warm_cache)).wait(seconds + 120)
                per_frame = child.lines[0]["threadsNsPerFrame"]
                cell = results.setdefault(side.name, {}).setdefault(str(n), {})
                for group in ["process"] + GROUPS:
                    cell.setdefault(group, []).append(per_frame[group])
                cell.setdefault("wall", []).append(child.lines[0].get("wallNsPerFrame", 0))


def animations(sides, runs, samples, results):
    """Frame gaps of page switches and swipes, windowed and full screen, from
    the swaps themselves (the bench's frame probe)."""
    for _ in range(runs):
        for side in sides:
            if side.mode != "app":
                continue
            for full in (False, True):
                for n in ANIMATION_COUNTS:
                    child = Child(side.cmd("animations", "--satellites", n, "--samples", samples, full=full),
                                  environment(side, side.warm_cache)).wait(600)
                    for line in child.lines:
                        key = "%s/%s/%d" % (line["what"], "full" if full else "window", n)
                        cell = results.setdefault(side.name, {}).setdefault(key, {})
                        cell["size"] = "%d × %d" % (line["width"], line["height"])
                        for name, values in (("gaps", line["gapsNs"]), ("first", line["firstNs"]),
                                             ("frames", line["frames"]),
                                             ("process", [t["process"] for t in line["threadsNs"]]),
                                             ("main", [t["main"] for t in line["threadsNs"]])):
                            cell.setdefault(name, []).extend(values)


def memory_start(sides, checkpoints, size, folders):
    """Starts the memory runs; they count bytes, not time, so they may run
    beside the instruction counts."""
    children = {}
    for side in sides:
        # A runtime folder of their own: the single-instance lock lives there, and
        # the callgrind run starts another instance of the application meanwhile.
        env = environment(side, side.warm_cache, XDG_RUNTIME_DIR=folders.new("runtime", 0o700))
        children[side.name] = Child(side.cmd("memory", "--reports", ",".join(map(str, checkpoints)),
                                             size=size), env)
    return children


def memory_finish(children, results):
    for name, child in children.items():
        results[name] = child.wait(1800).lines[0]["checkpoints"]


def gpsd_idle(sides, rounds, seconds, size, folders, results):
    """The real application through its gpsd plug-in, fed by a scripted gpsd
    (a TPV and a SKY report every second), beside the bare windows; from
    outside, by /proc. All satellite counts at once, windowed and full screen
    (keys "N" and "full/N"): each is almost idle, and a covered window costs
    its process as much as one on top."""
    settle = 5
    for _ in range(rounds):
        feeds, procs = [], []
        try:
            runs = []
            for side in sides:
                counts = [(n, False) for n in GPSD_COUNTS] + [(n, True) for n in FULL_COUNTS]
                for n, full in (counts if side.mode == "app" else [(0, False), (0, True)]):
                    env = environment(side, folders.copy(side.warm_cache, "cache-" + side.name),
                                      XDG_RUNTIME_DIR=folders.new("runtime", 0o700),
                                      XDG_CONFIG_HOME=folders.new("config"))
                    if side.mode == "app":
                        feed = subprocess.Popen([side.standin, "--satellites", str(n), "--seconds",
                                                 str(settle + seconds + 60)],
                                                stdout=subprocess.PIPE, text=True)
                        feeds.append(feed)
                        port = json.loads(feed.stdout.readline())["port"]
                        env["GPSD_SERVER"] = "127.0.0.1:%d" % port
                        cmd = [side.app] + (["--mode", "full"] if full else [])
                    elif side.bench_only:
                        cmd = side.cmd("idle", "--seconds", settle + seconds + 60, "--windows", 1,
                                       size=size, full=full)
                    else:
                        cmd = side.outside_cmd(size, full)
                    log = tempfile.TemporaryFile(mode="w+")
                    procs.append(subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=log))
                    procs[-1].log = log
                    runs.append((side.name, ("full/%d" if full else "%d") % n, procs[-1]))
            time.sleep(settle)
            meters = [CpuMeter(proc.pid) for _, _, proc in runs]
            end = time.monotonic() + seconds
            while time.monotonic() < end:
                time.sleep(min(0.5, max(0.0, end - time.monotonic())))
                for meter in meters:
                    meter.sample()
            for (name, n, proc), meter in zip(runs, meters):
                if proc.poll() is not None:
                    proc.log.seek(0)
                    raise RuntimeError("%s ended early (%s):\n%s" % (name, proc.returncode, proc.log.read()))
                shares, memory = meter.result()
                cell = results.setdefault(name, {}).setdefault(n, {})
                for group, value in shares.items():
                    cell.setdefault(group, []).append(value)
                for key, value in memory.items():
                    cell.setdefault(key, []).append(value)
        finally:
            for proc in procs + feeds:
                if proc.poll() is None:
                    proc.send_signal(signal.SIGTERM)
            for proc in procs + feeds:
                try:
                    proc.wait(10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
                if proc.stdout:
                    proc.stdout.close()
                if hasattr(proc, "log"):
                    proc.log.close()


# --- the tables --------------------------------------------------------------

def slopes(costs):
    """Marginal cost per satellite between neighbouring counts: [(n0, n1, cost)]."""
    points = sorted(costs.items())
    return [(x0, x1, (y1 - y0) / (x1 - x0)) for (x0, y0), (x1, y1) in zip(points, points[1:])]


def growth(costs):
    """The last two marginal costs per satellite (40 to 90 and 90 to 150) and their
    ratio: 1 for a linear cost, about 1.1 for N log N, about 1.85 for N²."""
    (_, _, low), (_, _, high) = slopes(costs)[-2:]
    return low, high, (high / low if low > 0 else float("inf"))


class Table:
    def __init__(self, sides):
        self.names = [s.name for s in sides]
        self.app_names = [s.name for s in sides if s.mode == "app"]
        self.bares = [s.name for s in sides if s.mode == "bare"]
        self.rows = []

    def row(self, what, cells, target="", ok=None, ratio=None):
        """cells: {side: text}; ratio: {(side, bare side): text}."""
        line = [what] + [cells.get(name, "—") for name in self.names]
        line += [(ratio or {}).get((name, bare), "—") for name in self.app_names for bare in self.bares]
        line += [target, "—" if ok is None else ("pass" if ok else "**fail**")]
        self.rows.append(line)

    def figure(self, what, values, scale=1.0, digits=2, target="", check=None, ratio_digits=2):
        """values: {side: [numbers]}; check(app median, like-for-like bare median) -> bool, for
        the first app side."""
        cells = {name: fmt(v, scale, digits) for name, v in values.items()}
        bare = values.get("bare")
        ratio, ok = {}, None
        for name in self.app_names:
            for ref in self.bares:
                r = median_ratio(values.get(name), values.get(ref))
                if r is not None:
                    ratio[(name, ref)] = "%.*f" % (ratio_digits, r)
            if check and values.get(name):
                passed = check(statistics.median(values[name]) * scale,
                               statistics.median(bare) * scale if bare else None)
                # The result column is the current application's; a variant's goes in its cell.
                if name == self.app_names[0]:
                    ok = passed
                else:
                    cells[name] += " (%s)" % ("pass" if passed else "fail")
        self.row(what, cells, target, ok, ratio)

    def markdown(self):
        head = ["measure"] + self.names + ["%s / %s" % (n, b) for n in self.app_names for b in self.bares]
        head += ["target (against bare)", "result"]
        lines = ["| %s |" % " | ".join(head), "|%s" % ("---|" * len(head))]
        lines += ["| %s |" % " | ".join(r) for r in self.rows]
        return "\n".join(lines)


def main_table(res, sides):
    t = Table(sides)
    names = [s.name for s in sides]
    bare_names = [s.name for s in sides if s.mode == "bare"]

    si = res.get("startupInstructions")
    if si:
        t.figure("Start-up, warm caches: instructions to first frame, all threads (M)",
                 {n: si[n] for n in names if n in si}, scale=1e-6, digits=1)

    qu = res.get("quiet")
    if qu:
        for where, what in (("window", "windowed"), ("full", "full screen")):
            pick = {n: qu[n][where]["quiet"] for n in names if n in qu}
            t.figure("Frames with nothing new, constant sky, %s: in the %d s after the first frame" %
                     (what, QUIET_MS // 1000), pick, digits=0)
            pick = {n: qu[n][where]["settled"] for n in names if n in qu}
            t.figure("Frames with nothing new, constant sky, %s: of them after the first %d s" %
                     (what, SETTLE_MS // 1000), pick, digits=0, target="none",
                     check=lambda a, b: a == 0)
        pick = {n: qu[n]["window"]["resized"] for n in names if n in qu and qu[n]["window"].get("resized")}
        t.figure("Frames with nothing new: in the %d s after a resize, its own included" % (RESIZED_MS // 1000),
                 pick, digits=0)

    st = res.get("startup")
    if st:
        for cache, limit in (("warm", 1.3), ("cold", 1.3)):
            runs = st[cache]

            def pick(key, scale=1.0):
                return {n: [r[key] * scale for r in runs[n]] for n in names}

            t.figure("Start-up, %s caches: spawn to first frame (ms)" % cache, pick("frameMs"), digits=1,
                     target="≤ %.1f × bare" % limit, check=lambda a, b, limit=limit: a <= limit * b)
            t.figure("Start-up, %s caches: CPU to first frame, all threads (ms)" % cache,
                     pick("processCpuMs"), digits=1)
            t.figure("Start-up, %s caches: of it main thread (ms)" % cache, pick("mainCpuMs"), digits=1)
            t.figure("Start-up, %s caches: of it render thread + llvmpipe (ms)" % cache,
                     {n: [r["renderCpuMs"] + r["rasteriserCpuMs"] for r in runs[n]] for n in names},
                     digits=1)
        t.figure("Start-up, warm caches: RSS at first frame (MiB)", {
            n: [r["rssAtFrameKb"] / MIB for r in st["warm"][n]] for n in names}, digits=1)

    rep = res.get("report", {})
    ins = res.get("instructions", {})
    if rep or ins:
        pages = []
        for key in list(rep.get("app", {})) + list(ins.get("app", {})):
            page = key.split("/")[0]
            if page not in pages:
                pages.append(page)
        for page in pages:
            cpu_medians, ir_medians = {}, {}
            for n in COUNTS:
                key = "%s/%d" % (page, n)

                def pick(figure, source=rep):
                    values = {}
                    for name in names:
                        cell = source.get(name, {}).get(key if name not in bare_names else "bare/%d" % n, {})
                        if cell.get(figure):
                            values[name] = [ms(v) for v in cell[figure]]
                    return values

                whole = pick("process")
                if whole.get("app"):
                    cpu_medians[n] = statistics.median(whole["app"])
                    t.figure("Report, %s page, N = %d: CPU per report, all threads (ms)" % (page, n), whole,
                             digits=2, ratio_digits=1)
                    t.figure("Report, %s page, N = %d: of it main thread (ms)" % (page, n), pick("main"),
                             digits=2, ratio_digits=1,
                             target="< 16 ms" if n == max(COUNTS) else "",
                             check=(lambda a, b: a < 16) if n == max(COUNTS) else None)
                if ins:
                    counts = {}
                    for figure in ("all", "main"):
                        counts[figure] = {}
                        for name in names:
                            cell = ins.get(name, {}).get(key if name not in bare_names else "bare/%d" % n, {})
                            if cell.get(figure):
                                counts[figure][name] = cell[figure]
                    if counts["all"].get("app"):
                        ir_medians[n] = statistics.median(counts["all"]["app"])
                        t.figure("Report, %s page, N = %d: instructions, all threads (M)" % (page, n),
                                 counts["all"], scale=1e-6, digits=2, ratio_digits=1)
                        # With the basic render loop the main thread draws too, and its
                        # counts are split at the swap, not between threads.
                        if True in res.get("threaded", []):
                            t.figure("Report, %s page, N = %d: of it main thread (M)" % (page, n),
                                     counts["main"], scale=1e-6, digits=2, ratio_digits=1)
            full = len(COUNTS)
            basis, costs = ("instructions", ir_medians) if len(ir_medians) == full else ("CPU", cpu_medians)
            if len(costs) == full:
                low, high, factor = growth(costs)
                unit, scale = ("instructions", 1.0) if basis == "instructions" else ("µs", 1000.0)
                # Where no frame follows, or only the few rows on screen are drawn whatever N,
                # the per-satellite cost is small and noise sets the ratio.
                linear = page not in ("total", "total-scrolled")
                steps = ", ".join("%.0f (N %d→%d)" % (cost * scale, x0, x1) for x0, x1, cost in slopes(costs))
                t.row("Report, %s page: cost of one more satellite, all threads (%s)" % (page, unit),
                      {"app": "%s; × %.2f from 40" % (steps, factor)},
                      "linear from 40: × ≤ 1.3 (N² gives × 1.85)" if linear else "",
                      factor <= 1.3 if linear else None)

    idl = res.get("idle")
    if idl:
        for n in GPSD_COUNTS:
            def pick(figure, scale=100.0):
                return {name: [v * scale for v in idl[name][str(n if name not in bare_names else 0)][figure]]
                        for name in names}

            t.figure("Idle through gpsd, N = %d: CPU, all threads (%% of a core)" % n, pick("process"),
                     digits=3, ratio_digits=1, target="≤ 0.25 %" if n == 40 else "",
                     check=(lambda a, b: a <= 0.25) if n == 40 else None)
            t.figure("Idle through gpsd, N = %d: of it main thread (%% of a core)" % n, pick("main"),
                     digits=3, ratio_digits=1)
            # One satellite report is delivered every 2 s.
            t.figure("Idle through gpsd, N = %d: CPU per 2 s, one satellite report (ms)" % n,
                     pick("process", 2000.0), digits=1, ratio_digits=1)
        for n in FULL_COUNTS:
            values = {name: [v * 100.0 for v in idl[name]["full/%d" % (n if name not in bare_names else 0)]["process"]]
                      for name in names}
            limit = 0.8 if n == 140 else None
            t.figure("Idle through gpsd, full screen, N = %d: CPU, all threads (%% of a core)" % n, values,
                     digits=3, ratio_digits=1, target="≤ 0.8 %" if limit else "",
                     check=(lambda a, b: a <= 0.8) if limit else None)
        for n in GPSD_COUNTS:
            # The file-backed part moves with what the page cache holds (the kernel maps
            # pages around a fault that are already there): the anonymous part does not.
            for key, what in (("VmHWM", "peak"), ("VmRSS", "steady"), ("RssAnon", "of it anonymous")):
                values = {name: [v / MIB for v in idl[name][str(n if name not in bare_names else 0)][key]]
                          for name in names}
                diff = {name: statistics.median(values[name]) - statistics.median(values["bare"])
                        for name in values if name not in bare_names}
                cells = {name: fmt(values[name], digits=1) + ("; %+.1f" % diff[name] if name in diff else "")
                         for name in values}
                checked = key != "RssAnon"
                ok = diff["app"] <= 10 if checked else None
                t.row("RSS after %d s on gpsd, N = %d: %s (MiB; app: against bare)" %
                      (res["idleSeconds"] + 5, n, what), cells, "≤ bare + 10 MiB" if checked else "", ok,
                      {(name, ref): "%.2f" % median_ratio(values[name], values[ref])
                       for name in diff for ref in bare_names if ref in values})

    fr = res.get("frames")
    if fr:
        for n in COUNTS:
            values = {name: [ms(v) for v in fr[name][str(n if name not in bare_names else 0)]["process"]]
                      for name in names}
            t.figure("Frame, window unchanged, N = %d: CPU per frame, all threads (ms)" % n, values)
            values = {name: [ms(v) for v in fr[name][str(n if name not in bare_names else 0)]["main"]]
                      for name in names}
            t.figure("Frame, window unchanged, N = %d: of it main thread (ms)" % n, values)
            values = {name: [ms(v) for v in fr[name][str(n if name not in bare_names else 0)]["wall"]]
                      for name in names}
            t.figure("Frame, window unchanged, N = %d: redraw asked to swap, wall (ms)" % n, values)

    an = res.get("animations")
    if an:
        apps = [name for name in names if name in an]
        for key in an.get("app", {}):
            what, where, n = key.split("/")
            cells = {name: an[name][key] for name in apps if key in an[name]}
            title = "%s, %s, N = %s" % ("Page switch, radar ⇄ chart" if what == "switch" else
                                        "Swipe, radar → chart", cells["app"]["size"], n)
            t.figure(title + ": gap between frames (ms)", {name: c["gaps"] for name, c in cells.items()},
                     scale=1e-6, digits=1)
            t.figure(title + ": click or press to first frame (ms)",
                     {name: c["first"] for name, c in cells.items()}, scale=1e-6, digits=1)
            over, ok = {}, None
            for name, c in cells.items():
                missed = sum(1 for g in c["gaps"] if g > FRAME_LIMIT_MS * 1e6)
                passed = missed <= MISSED_SHARE * len(c["gaps"])
                over[name] = "%d of %d; %.1f fps" % (missed, len(c["gaps"]),
                                                      1e9 * len(c["gaps"]) / max(1, sum(c["gaps"])))
                if name == "app":
                    ok = passed
                else:
                    over[name] += " (%s)" % ("pass" if passed else "fail")
            t.row(title + ": gaps over %.0f ms" % FRAME_LIMIT_MS, over,
                  "≤ 1 in 30 (60 Hz pacing)", ok)
            # A pause: one gap long enough to see, wherever it falls in the move.
            longest = {name: max(c["gaps"] or [0]) / 1e6 for name, c in cells.items()}
            t.row(title + ": longest gap (ms)", {name: "%.1f" % v for name, v in longest.items()},
                  "≤ %.0f ms" % PAUSE_LIMIT_MS, longest["app"] <= PAUSE_LIMIT_MS)
            per_frame = {}
            for figure in ("process", "main"):
                per_frame[figure] = {name: "%.1f" % (sum(c[figure]) / max(1, sum(c["frames"])) / 1e6)
                                     for name, c in cells.items()}
            t.row(title + ": CPU per frame, all threads / main thread (ms)",
                  {name: "%s / %s" % (per_frame["process"][name], per_frame["main"][name]) for name in cells})

    mem = res.get("memory")
    if mem:
        cells, ok = {}, None
        for name in names:
            first, last = mem[name][0], mem[name][-1]
            grow = (last["VmRSS"] - first["VmRSS"]) / MIB
            cells[name] = "%.1f → %.1f (%+.1f)" % (first["VmRSS"] / MIB, last["VmRSS"] / MIB, grow)
            if name == "app":
                ok = abs(grow) <= 5
        t.row("RSS after %d reports vs after %d (MiB)" % (mem["app"][-1]["reports"], mem["app"][0]["reports"]),
              cells, "within 5 MiB", ok)
    return t.markdown()


def breakdown_table(res, sides):
    """Where a report's CPU goes, thread by thread, per page and N."""
    rep = res.get("report")
    if not rep:
        return ""
    head = ["side", "page", "N", "all threads", "main", "render", "llvmpipe", "other",
            "frames a report", "report → swap, wall", "report → swap, all threads"]
    lines = ["| %s |" % " | ".join(head), "|%s" % ("---|" * len(head))]
    for side in sides:
        for key, cell in rep.get(side.name, {}).items():
            page, n = key.split("/")

            def med(figure, scale=1e-6, digits=2):
                values = cell.get(figure)
                return "%.*f" % (digits, statistics.median(values) * scale) if values else "—"

            lines.append("| %s |" % " | ".join([
                side.name, page, n, med("process"), med("main"), med("render"), med("rasterisers"),
                med("other"), med("frames", 1.0, 1), med("wall"), med("processToSwap")]))
    return "\n".join(lines)


def variant_summary(res, sides):
    """Each figure of each variant against the current application, for the 3 % rule."""
    variants = [s.name for s in sides if s.mode == "app" and s.name != "app"]
    if not variants:
        return ""
    head = ["measure", "app"] + ["%s (change)" % v for v in variants]
    lines = ["| %s |" % " | ".join(head), "|%s" % ("---|" * len(head))]

    def add(what, values, scale=1.0, digits=2):
        if not values.get("app"):
            return
        base = statistics.median(values["app"])
        cells = [what, "%.*f" % (digits, base * scale)]
        for v in variants:
            if values.get(v) and base:
                med = statistics.median(values[v])
                cells.append("%.*f (%+.1f %%)" % (digits, med * scale, 100.0 * (med / base - 1)))
            else:
                cells.append("—")
        lines.append("| %s |" % " | ".join(cells))

    names = ["app"] + variants
    st = res.get("startup", {})
    for cache in ("warm", "cold"):
        if cache in st:
            for key, what in (("frameMs", "spawn to first frame (ms)"), ("processCpuMs", "CPU to first frame (ms)"),
                              ("mainCpuMs", "main-thread CPU to first frame (ms)"),
                              ("rssAtFrameKb", "RSS at first frame (MiB)")):
                add("Start-up, %s: %s" % (cache, what), {n: [r[key] for r in st[cache][n]] for n in names},
                    1 / MIB if key == "rssAtFrameKb" else 1.0, 1)
    si = res.get("startupInstructions", {})
    if si:
        add("Start-up, warm: instructions to first frame (M)", {n: si.get(n) for n in names}, 1e-6, 1)
    qu = res.get("quiet", {})
    for where in ("window", "full") if qu else ():
        for figure in ("quiet", "settled", "resized"):
            add("Frames with nothing new, %s: %s" % (where, figure),
                {n: qu.get(n, {}).get(where, {}).get(figure) for n in names}, 1.0, 0)
    for key in res.get("report", {}).get("app", {}):
        for figure in ("process", "main"):
            add("Report %s: %s (ms)" % (key, figure),
                {n: res["report"][n].get(key, {}).get(figure) for n in names}, 1e-6)
    # With the basic render loop the main thread's counts split at the swap, not between threads.
    split = True in res.get("threaded", [])
    cells = res.get("instructions", {}).get("app", {})
    for key in sorted(cells, key=lambda k: (k.split("/")[0], int(k.split("/")[1]))):
        for figure in ("all", "main") if split else ("all",):
            add("Report %s: instructions, %s (M)" % (key, figure),
                {n: res["instructions"].get(n, {}).get(key, {}).get(figure) for n in names}, 1e-6)
    idl = res.get("idle", {})
    for n in FULL_COUNTS:
        if idl:
            add("Idle through gpsd, full screen, N = %d: process (%% of a core)" % n,
                {v: idl[v]["full/%d" % n]["process"] for v in names}, 100.0, 3)
    for key in res.get("animations", {}).get("app", {}):
        an = res["animations"]
        add("Animation %s: gap between frames (ms)" % key, {v: an[v].get(key, {}).get("gaps") for v in names},
            1e-6, 1)
        add("Animation %s: CPU per animation, all threads (ms)" % key,
            {v: an[v].get(key, {}).get("process") for v in names}, 1e-6, 1)
    for n in GPSD_COUNTS:
        if idl:
            for figure in ("process", "main"):
                add("Idle through gpsd, N = %d: %s (%% of a core)" % (n, figure),
                    {v: idl[v][str(n)][figure] for v in names}, 100.0, 3)
            for figure in ("VmHWM", "VmRSS", "RssAnon"):
                add("Idle through gpsd, N = %d: %s (MiB)" % (n, figure),
                    {v: idl[v][str(n)][figure] for v in names}, 1 / MIB, 1)
    fr = res.get("frames", {})
    for n in COUNTS:
        if fr:
            for figure in ("process", "main"):
                add("Frame, unchanged, N = %d: %s (ms)" % (n, figure),
                    {v: fr[v][str(n)][figure] for v in names}, 1e-6)
    return "\n".join(lines)


def start_window_manager():
    """openbox on the harness's screen, so that full screen is what a desktop makes it."""
    if not shutil.which("openbox"):
        note("openbox not found: full-screen windows keep their windowed size")
        return None
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        check = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True)
        if "window id" in check.stdout:
            return wm
        time.sleep(0.05)
    note("openbox did not take the screen in 10 s")
    return wm


def inner(args):
    sides = [Side("app", args.build_dir, "app")]
    sides += [Side.variant(option, args.build_dir) for option in args.variant]
    sides.append(Side("bare", args.build_dir, "bare"))
    sides.append(Side("bare-gl", args.build_dir, "bare", options=("--renderer", "opengl")))
    # The real application starts on a gpsd that answers (one for all its starts) but has not
    # reported yet: a report that came before the first frame would be counted in some starts only.
    standin = StandIn(sides[0], 40, 24 * 3600, interval=24 * 3600 * 1000)
    startup_runs = args.runs or (3 if args.quick else 10)
    runs = args.runs or (2 if args.quick else 3)
    samples = 3 if args.quick else 4
    seconds = args.idle_seconds or (15 if args.quick else 60)
    rounds = 1 if args.quick else 2
    checkpoints = [100, 2000] if args.quick else [100, 10000]
    res = {"runs": runs, "startupRuns": startup_runs, "idleSeconds": seconds, "sides": [s.name for s in sides]}
    began = time.monotonic()
    folders = Folders()
    window_manager = start_window_manager()

    def phase(name):
        print("[%4.0f s] %s" % (time.monotonic() - began, name), file=sys.stderr, flush=True)

    try:
        phase("priming each side's cache folder")
        size = prime(sides, folders, standin)
        if "startup" in args.phases:
            phase("start-up, warm and cold caches, %d runs a side" % startup_runs)
            res["startup"] = {}
            startup(sides, startup_runs, size, folders, res["startup"], standin)
        if "startup-instructions" in args.phases:
            phase("instructions to the first frame (callgrind)")
            res["startupInstructions"] = {}
            startup_instructions(sides, size, folders, res["startupInstructions"], standin)
        if "quiet" in args.phases:
            phase("frames with nothing new, %d run%s a side" % (runs, "s" if runs > 1 else ""))
            res["quiet"] = {}
            quiet(sides, runs, size, folders, res["quiet"])
        if "report" in args.phases:
            phase("CPU per report, 2 s apart, %d runs a side" % runs)
            res["report"] = {}
            threaded = set()
            reports(sides, runs, samples, 2000, size, res["report"], threaded)
            res["threaded"] = sorted(threaded)
        memory_runs = None
        if "memory" in args.phases:
            phase("memory, %s reports" % " and ".join(map(str, checkpoints)))
            memory_runs = memory_start(sides, checkpoints, size, folders)
        if "callgrind" in args.phases:
            phase("instructions per report (callgrind)")
            res["instructions"] = {}
            instructions(sides, size, folders, res["instructions"])
        if memory_runs:
            res["memory"] = {}
            memory_finish(memory_runs, res["memory"])
        if "idle" in args.phases:
            phase("idle through gpsd, %d s, %d round%s" % (seconds, rounds, "s" if rounds > 1 else ""))
            res["idle"] = {}
            gpsd_idle(sides, rounds, seconds, size, folders, res["idle"])
        if "frames" in args.phases:
            frame_runs = 1 if args.quick else 2
            phase("frames, %d run%s a side" % (frame_runs, "s" if frame_runs > 1 else ""))
            res["frames"] = {}
            frames(sides, frame_runs, 3 if args.quick else 6, size, res["frames"])
        if "animations" in args.phases:
            phase("page switches and swipes, %d run%s a side" % (runs, "s" if runs > 1 else ""))
            res["animations"] = {}
            animations(sides, runs, 2 if args.quick else 3, res["animations"])
        phase("done")
    finally:
        standin.stop()
        folders.remove()
        if window_manager:
            window_manager.terminate()
            window_manager.wait(10)

    # Before the tables: the raw figures outlive a fault in them.
    if args.json:
        with open(args.json, "w") as f:
            json.dump(res, f, indent=1)
    threaded = {r["threaded"] for c in res.get("startup", {}).values() for r in c.get("app", [])}
    threaded |= set(res.get("threaded", []))
    commit = subprocess.run(["git", "-C", ROOT, "describe", "--always", "--dirty"],
                            capture_output=True, text=True).stdout.strip()
    load = os.getloadavg()
    print("kiv-gps benchmark, %s, commit %s, %d start-ups and %d runs of the rest a side%s" %
          (time.strftime("%Y-%m-%d"), commit or "?", startup_runs, runs, " (quick)" if args.quick else ""))
    print("Machine: %s, %d cores, load %.1f at the end; Xvfb %s with Mesa llvmpipe%s; %s render loop; "
          "window %s\n" % (platform.machine(), os.cpu_count() or 0, load[0],
                           os.environ.get("KIV_HARNESS_SCREEN", "?"), ", openbox" if window_manager else "",
                           "threaded" if threaded == {True} else "basic" if threaded else "?", size))
    print(main_table(res, sides))
    breakdown = breakdown_table(res, sides)
    if breakdown:
        print("\nWhere a report's CPU goes, 2 s apart (median ms per report):\n")
        print(breakdown)
    summary = variant_summary(res, sides)
    if summary:
        print("\nThe variants against the current application (medians, change against app):\n")
        print(summary)
    if NOTES:
        print("\nNotes from the harness:")
        for text in NOTES:
            print("- " + text)


def main():
    args = parse_args()
    if os.environ.get("KIV_BENCH_INNER") == "1":
        inner(args)
        return 0
    build(args.build_dir)
    for build_dir in sorted({Side.variant(option, args.build_dir).build_dir for option in args.variant}):
        if build_dir != args.build_dir:
            build(build_dir, tools=False)
    env = dict(os.environ, KIV_BENCH_INNER="1")
    env.setdefault("KIV_HARNESS_SCREEN", SCREEN)
    return subprocess.call([os.path.join(ROOT, "tests", "harness.sh"), sys.executable,
                            os.path.abspath(__file__)] + sys.argv[1:], env=env)


if __name__ == "__main__":
    sys.exit(main())
