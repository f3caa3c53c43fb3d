#!/usr/bin/env python3
"""Benchmarks kiv-gps against a bare Qt Quick window and prints a markdown table.

Builds kiv-bench if needed, then runs everything inside tests/harness.sh (its
own Xvfb with Mesa's software renderer, private D-Bus buses, fresh XDG
folders). Application (A) and bare window (B) runs alternate, A B A B ..., and
every figure is given as median [min-max] over the runs, next to the same
figure of the bare window from the same run and their ratio.

    bench/run.py            # the full run, 6 to 10 minutes
    bench/run.py --quick    # a short run, for trying changes
    bench/run.py --frames   # only the frames, ColorTint against ColorOverlay (cached)
"""

import argparse
import glob
import json
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
COUNTS = [12, 40, 150]
MB = 1024.0  # ru_maxrss and VmRSS are in kB


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true", help="fewer runs, shorter idle and memory runs")
    parser.add_argument("--runs", type=int, help="interleaved runs per side (default 10, quick 3)")
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    parser.add_argument("--no-callgrind", action="store_true", help="skip the instruction counts")
    parser.add_argument("--json", help="also write all raw figures to this file")
    parser.add_argument("--frames", action="store_true",
                        help="only the cost of a frame at 30 and 150 satellites, with ColorTint and with ColorOverlay")
    return parser.parse_args()


def build(build_dir):
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        subprocess.check_call(["cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=RelWithDebInfo"],
                              stdout=subprocess.DEVNULL)
    subprocess.check_call(["cmake", "--build", build_dir, "--target", "kiv-bench", "-j", str(os.cpu_count() or 2)],
                          stdout=subprocess.DEVNULL)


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


def bench_cmd(binary, side, run, *options):
    return [binary, side, run] + [str(o) for o in options]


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


# --- the measurements --------------------------------------------------------

def startup(binary, runs, results):
    size = None
    # The first pair warms the caches (fonts, shaders) and is not counted.
    for i in range(runs + 1):
        for side in ("app", "bare"):
            options = ["--size", size] if side == "bare" and size else []
            child = Child(bench_cmd(binary, side, "startup", *options)).wait(120)
            line = child.lines[0]
            if side == "app":
                size = "%dx%d" % (line["width"], line["height"])
            if i == 0:
                continue
            results.setdefault(side, []).append({
                "frameMs": (line["frameNs"] - child.spawned_ns) / 1e6,
                "mainCpuMs": line["mainCpuNs"] / 1e6,
                "peakRssKb": child.rusage.ru_maxrss,
                "threaded": line["threaded"],
            })
    return size


def reports(binary, runs, samples, size, results):
    for _ in range(runs):
        for side in ("app", "bare"):
            options = ["--samples", samples, "--warmup", 1]
            if side == "bare":
                options += ["--size", size]
            child = Child(bench_cmd(binary, side, "report", *options)).wait(600)
            for line in child.lines:
                key = "%s/%d" % (line["page"], line["n"])
                results.setdefault(side, {}).setdefault(key, []).append(
                    statistics.median(line["cpuNs"]) / 1e6)


def instructions(binary, samples, size, results):
    """Main-thread instructions per report, counted by callgrind."""
    if not shutil.which("valgrind"):
        note("valgrind not found: no instruction counts")
        return
    out = tempfile.mkdtemp(prefix="kiv-callgrind.")
    try:
        for side in ("app", "bare"):
            # Counts repeat to within a few per cent: one report a cell will do.
            options = ["--samples", samples, "--warmup", 1]
            if side == "bare":
                options += ["--size", size]
            cmd = ["valgrind", "--tool=callgrind", "--instr-atstart=no", "--collect-atstart=no",
                   "--separate-threads=yes", "--callgrind-out-file=%s/%s.%%p" % (out, side)]
            # llvmpipe's own threads only slow valgrind down.
            env = dict(os.environ, LP_NUM_THREADS="0")
            try:
                Child(cmd + bench_cmd(binary, side, "report", *options), env).wait(1800)
            except RuntimeError as error:
                # The timings stand without the counts.
                note("callgrind run failed, no instruction counts: %s" % str(error).splitlines()[0])
                results.clear()
                return
            for path in glob.glob("%s/%s.*.*-01" % (out, side)):
                desc, total = None, None
                with open(path) as f:
                    for line in f:
                        m = re.match(r"desc: Trigger: Client Request: report page=(\S+) n=(\d+)", line)
                        if m:
                            desc = "%s/%s" % m.groups()
                        m = re.match(r"(?:summary|totals): (\d+)", line)
                        if m:
                            total = int(m.group(1))
                if desc and total is not None:
                    results.setdefault(side, {}).setdefault(desc, []).append(total)
    finally:
        shutil.rmtree(out, ignore_errors=True)


FRAME_COUNTS = [30, 150]


def frames(binary, runs, seconds, size, results):
    """The window redrawn unchanged, at 30 and 150 satellites; the app also with
    ColorOverlay (cached) in place of ColorTint, which has to earn its place."""
    for _ in range(runs):
        sides = [("app/%d" % n, "app", ["--satellites", n, "--tint", tint])
                 for n in FRAME_COUNTS for tint in ("colortint", "overlay")]
        for key, side, options in sides + [("bare", "bare", ["--size", size])]:
            if key != "bare" and options[-1] == "overlay":
                key += "/overlay"
            child = Child(bench_cmd(binary, side, "frames", "--seconds", seconds, *options))
            results.setdefault(key, []).append(child.wait(seconds + 120).lines[0]["cpuNsPerFrame"])


def idle(binary, seconds, size, results):
    # Both sides at once: each is almost idle, and so they see the same machine.
    children = [Child(bench_cmd(binary, side, "idle", "--seconds", seconds, "--windows", 10,
                                *(["--size", size] if side == "bare" else [])))
                for side in ("app", "bare")]
    for side, child in zip(("app", "bare"), children):
        line = child.wait(seconds + 120).lines[0]
        results[side] = {"total": line["cpuShare"], "windows": line["windows"]}


def memory_start(binary, checkpoints, size):
    """Starts both memory runs; they count bytes, not time, so they may run
    beside the instruction counts."""
    # A runtime folder of their own: the single-instance lock lives there, and
    # the callgrind run starts another instance of the application meanwhile.
    runtime = tempfile.mkdtemp(prefix="kiv-bench-runtime.")
    env = dict(os.environ, XDG_RUNTIME_DIR=runtime)
    return {side: Child(bench_cmd(binary, side, "memory", "--reports", ",".join(map(str, checkpoints)),
                                  *(["--size", size] if side == "bare" else [])), env)
            for side in ("app", "bare")}


def memory_finish(children, results):
    for side, child in children.items():
        results[side] = child.wait(1800).lines[0]["checkpoints"]


# --- the table ---------------------------------------------------------------

def growth(costs):
    """Marginal cost per satellite from 12 to 40 and from 40 to 150, and their
    ratio: 1 for a linear cost, about 1.3 for N log N, about 3.7 for N²."""
    (x0, y0), (x1, y1), (x2, y2) = sorted(costs.items())
    low, high = (y1 - y0) / (x1 - x0), (y2 - y1) / (x2 - x1)
    return low, high, (high / low if low > 0 else float("inf"))


def frame_rows(res, row):
    fr = res.get("frames")
    if not fr:
        return
    b = [v / 1e6 for v in fr["bare"]]
    for n in FRAME_COUNTS:
        a = [v / 1e6 for v in fr["app/%d" % n]]
        row("Frame, N = %d: CPU of all threads per frame, window unchanged, a redraw every 200 ms (ms)" % n,
            fmt(a, digits=2), fmt(b, digits=2), fmt(ratios(a, b)), "", None)
    for n in FRAME_COUNTS:
        a = [v / 1e6 for v in fr["app/%d" % n]]
        o = [v / 1e6 for v in fr["app/%d/overlay" % n]]
        # Each overlay run against the ColorTint run just before it.
        r = ratios(o, a)
        row("Frame, N = %d, ColorOverlay (cached) in place of ColorTint (ms); ratio to ColorTint" % n,
            fmt(o, digits=2), "", fmt(r), "ColorTint kept: ≥ 1.1 ×", statistics.median(r) >= 1.1)


def markdown(rows):
    lines = ["| measure | kiv-gps | bare window | ratio | target | result |",
             "|---|---|---|---|---|---|"]
    lines += ["| %s |" % " | ".join(r) for r in rows]
    return "\n".join(lines)


def row_adder(rows):
    def row(what, app, bare, ratio, target, ok):
        rows.append((what, app, bare, ratio, target, "—" if ok is None else ("pass" if ok else "**fail**")))
    return row


def table(res, args, runs):
    rows = []
    row = row_adder(rows)

    st = res["startup"]
    a = [r["frameMs"] for r in st["app"]]
    b = [r["frameMs"] for r in st["bare"]]
    row("Start-up: spawn to first frame (ms)", fmt(a, digits=1), fmt(b, digits=1), fmt(ratios(a, b)),
        "≤ 1.3 × bare", statistics.median(ratios(a, b)) <= 1.3)
    a = [r["mainCpuMs"] for r in st["app"]]
    b = [r["mainCpuMs"] for r in st["bare"]]
    row("Start-up: main-thread CPU to first frame (ms)", fmt(a, digits=1), fmt(b, digits=1),
        fmt(ratios(a, b)), "", None)
    a = [r["peakRssKb"] / MB for r in st["app"]]
    b = [r["peakRssKb"] / MB for r in st["bare"]]
    diff = [x - y for x, y in zip(a, b)]
    row("Start-up: peak RSS (MB)", fmt(a, digits=1), fmt(b, digits=1),
        fmt(ratios(a, b)) + "; %+.1f MB" % statistics.median(diff), "≤ bare + 15 MB",
        statistics.median(diff) <= 15)

    rep = res["report"]
    ins = res.get("instructions", {})
    bare_cpu = {n: rep["bare"].get("bare/%d" % n, []) for n in COUNTS}
    pages = []
    for key in rep["app"]:
        page = key.split("/")[0]
        if page not in pages:
            pages.append(page)
    for page in pages:
        cpu_medians, ir_medians = {}, {}
        for n in COUNTS:
            a = rep["app"].get("%s/%d" % (page, n), [])
            if not a:
                continue
            b = bare_cpu[n]
            cpu_medians[n] = statistics.median(a)
            target, ok = ("< 16 ms", statistics.median(a) < 16) if n == max(COUNTS) else ("", None)
            row("Report, %s page, N = %d: main-thread CPU to frame (ms)" % (page, n),
                fmt(a, digits=3), fmt(b, digits=3), fmt(ratios(a, b), digits=1), target, ok)
            ai = ins.get("app", {}).get("%s/%d" % (page, n), [])
            bi = ins.get("bare", {}).get("bare/%d" % n, [])
            if ai:
                ir_medians[n] = statistics.median(ai)
                ir_ratio = [x / statistics.median(bi) for x in ai] if bi else []
                row("Report, %s page, N = %d: main-thread instructions (M)" % (page, n),
                    fmt(ai, 1e-6, 3), fmt(bi, 1e-6, 3), fmt(ir_ratio, digits=1), "", None)
        basis, costs = ("instructions", ir_medians) if len(ir_medians) == 3 else ("CPU time", cpu_medians)
        if len(costs) == 3:
            low, high, factor = growth(costs)
            unit, scale = ("instructions", 1.0) if basis == "instructions" else ("µs", 1000.0)
            # Scrolled to the satellite rows, most of a report is laying out the few
            # rows on screen, the same few whatever N: their texts, not N, set the figure.
            on_screen = page.endswith("-scrolled")
            row("Report, %s page: cost of one more satellite (%s)" % (page, unit),
                "%.0f (N 12→40), %.0f (N 40→150)" % (low * scale, high * scale), "",
                "× %.2f" % factor, "" if on_screen else "linear: × ≤ 1.5 (N² gives × 3.7)",
                None if on_screen else factor <= 1.5)

    idl = res["idle"]
    a, b = idl["app"]["windows"], idl["bare"]["windows"]
    row("Idle: CPU, one report every 2 s, 30 satellites (%% of a core, %d s)" % res["idleSeconds"],
        fmt(a, 100, 3) + "; all: %.3f" % (100 * idl["app"]["total"]),
        fmt(b, 100, 3) + "; all: %.3f" % (100 * idl["bare"]["total"]),
        "%.1f" % (idl["app"]["total"] / idl["bare"]["total"]) if idl["bare"]["total"] > 0 else "—",
        "≤ 1 %", idl["app"]["total"] <= 0.01)

    frame_rows(res, row)

    mem = res["memory"]
    first, last = mem["app"][0], mem["app"][-1]
    bfirst, blast = mem["bare"][0], mem["bare"][-1]
    grow = (last["VmRSS"] - first["VmRSS"]) / MB
    bgrow = (blast["VmRSS"] - bfirst["VmRSS"]) / MB
    row("RSS after %d reports vs after %d (MB)" % (last["reports"], first["reports"]),
        "%.1f → %.1f (%+.1f)" % (first["VmRSS"] / MB, last["VmRSS"] / MB, grow),
        "%.1f → %.1f (%+.1f)" % (bfirst["VmRSS"] / MB, blast["VmRSS"] / MB, bgrow),
        "", "within 5 MB", abs(grow) <= 5)

    return markdown(rows)


def frames_only(binary, runs):
    """Only the frames: ColorTint against ColorOverlay (cached), in one run."""
    res = {"frames": {}}
    frames(binary, runs, 10, "500x500", res["frames"])
    rows = []
    frame_rows(res, row_adder(rows))
    print(markdown(rows))
    return res


def inner(args):
    binary = os.path.join(args.build_dir, "bench", "kiv-bench")
    runs = args.runs or (3 if args.quick else 10)
    samples = 3 if args.quick else 5
    seconds = 12 if args.quick else 60
    checkpoints = [100, 2000] if args.quick else [100, 10000]
    if args.frames:
        res = frames_only(binary, args.runs or (1 if args.quick else 3))
        if args.json:
            with open(args.json, "w") as f:
                json.dump(res, f, indent=1)
        return
    res = {"runs": runs, "idleSeconds": seconds}
    began = time.monotonic()

    def phase(name):
        print("[%4.0f s] %s" % (time.monotonic() - began, name), file=sys.stderr, flush=True)

    phase("start-up, %d runs a side" % runs)
    res["startup"] = {}
    size = startup(binary, runs, res["startup"])
    phase("cost of a report, %d runs a side" % runs)
    res["report"] = {}
    reports(binary, runs, samples, size, res["report"])
    phase("memory, %s reports%s" % (" and ".join(map(str, checkpoints)),
                                    "" if args.no_callgrind else "; instructions per report (callgrind)"))
    memory_runs = memory_start(binary, checkpoints, size)
    if not args.no_callgrind:
        res["instructions"] = {}
        instructions(binary, 1, size, res["instructions"])
    res["memory"] = {}
    memory_finish(memory_runs, res["memory"])
    phase("idle, %d s" % seconds)
    res["idle"] = {}
    idle(binary, seconds, size, res["idle"])
    frame_runs = 1 if args.quick else 3
    phase("frames, %d runs a side" % frame_runs)
    res["frames"] = {}
    frames(binary, frame_runs, 10, size, res["frames"])
    phase("done")

    threaded = {r["threaded"] for r in res["startup"]["app"]}
    commit = subprocess.run(["git", "-C", ROOT, "describe", "--always", "--dirty"],
                            capture_output=True, text=True).stdout.strip()
    print("kiv-gps benchmark, %s, commit %s, %d interleaved runs a side%s" %
          (time.strftime("%Y-%m-%d"), commit or "?", runs, " (quick)" if args.quick else ""))
    print("Machine: %s, %d cores; Xvfb with Mesa llvmpipe; %s render loop; window %s\n" %
          (platform.machine(), os.cpu_count() or 0, "threaded" if threaded == {True} else "basic", size))
    print(table(res, args, runs))
    if NOTES:
        print("\nNotes from the harness:")
        for text in NOTES:
            print("- " + text)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(res, f, indent=1)


def main():
    args = parse_args()
    if os.environ.get("KIV_BENCH_INNER") == "1":
        inner(args)
        return 0
    build(args.build_dir)
    env = dict(os.environ, KIV_BENCH_INNER="1")
    return subprocess.call([os.path.join(ROOT, "tests", "harness.sh"), sys.executable,
                            os.path.abspath(__file__)] + sys.argv[1:], env=env)


if __name__ == "__main__":
    sys.exit(main())
