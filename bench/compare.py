#!/usr/bin/env python3
"""Runs two builds of the bench in turn and prints their figures side by side.

    bench/compare.py OLD_BENCH NEW_BENCH [--runs N] [-- extra bench arguments]

OLD_BENCH and NEW_BENCH are pianopath_bench executables (for example one built from an older
commit in a worktree, and build/bench/pianopath_bench). The two run alternately, N times each
(3 by default), so that a busy spell of the shared machine falls on both; each figure is the
median over the runs. The table is Markdown, ready for a note or a commit message.
"""

import json
import statistics
import subprocess
import sys
import tempfile

# (label, benchmark case, counter, unit): cases missing from a build show as "–"
FIGURES = [
    ("frame, longest shipped level (CPU)", "FrameOfPlay/shipped", "frame_cpu_median_us", "µs"),
    ("  p99 (CPU)", "FrameOfPlay/shipped", "frame_cpu_p99_us", "µs"),
    ("  wall time", "FrameOfPlay/shipped", "frame_median_us", "µs"),
    ("  p99 (wall)", "FrameOfPlay/shipped", "frame_p99_us", "µs"),
    ("  bot's share", "FrameOfPlay/shipped", "bot_median_us", "µs"),
    ("  with the bot", "FrameOfPlay/shipped", "with_bot_median_us", "µs"),
    ("  frames allocating", "FrameOfPlay/shipped", "frames_allocating", ""),
    ("  allocations", "FrameOfPlay/shipped", "allocations", ""),
    ("frame, 5000 keys (CPU)", "FrameOfPlay/5000", "frame_cpu_median_us", "µs"),
    ("  p99 (CPU)", "FrameOfPlay/5000", "frame_cpu_p99_us", "µs"),
    ("  wall time", "FrameOfPlay/5000", "frame_median_us", "µs"),
    ("  p99 (wall)", "FrameOfPlay/5000", "frame_p99_us", "µs"),
    ("  bot's share", "FrameOfPlay/5000", "bot_median_us", "µs"),
    ("  frames allocating", "FrameOfPlay/5000", "frames_allocating", ""),
    ("frame, 20000 keys (CPU)", "FrameOfPlay/20000", "frame_cpu_median_us", "µs"),
    ("  p99 (CPU)", "FrameOfPlay/20000", "frame_cpu_p99_us", "µs"),
    ("  wall time", "FrameOfPlay/20000", "frame_median_us", "µs"),
    ("  p99 (wall)", "FrameOfPlay/20000", "frame_p99_us", "µs"),
    ("  bot's share", "FrameOfPlay/20000", "bot_median_us", "µs"),
    ("  frames allocating", "FrameOfPlay/20000", "frames_allocating", ""),
    ("start-up, new process", "StartUpProcess", "startup_median_ms", "ms"),
    ("  to its exit", "StartUpProcess", "lifetime_median_ms", "ms"),
    ("start-up, in process", "StartUpInProcess", "startup_median_ms", "ms"),
    ("start-up in a window, new process", "WindowedStartUp", "first_frame_ms", "ms"),
    ("reload, longest shipped level", "Reload/shipped", "reload_median_ms", "ms"),
    ("reload, 5000 keys", "Reload/5000", "reload_median_ms", "ms"),
    ("headless levels a second, one game", "AutoplayLevels", "levels_per_second", "/s"),
    ("headless levels a second, parallel games", "AutoplayLevelsInParallel", "levels_per_second", "/s"),
    ("heap per key", "HeapPerKey", "bytes_per_key", "B"),
    ("windowed frames a second, 1080x1920", "WindowedFrame", "fps", "/s"),
    ("  drawing and showing", "WindowedFrame", "draw_ms", "ms"),
    ("  draw calls", "WindowedFrame", "draw_calls", ""),
    ("  scene pass alone (wall)", "WindowedPasses", "scene_ms", "ms"),
    ("  scene pass, CPU of all threads", "WindowedPasses", "scene_cpu_ms", "ms"),
    ("  UI pass alone (wall)", "WindowedPasses", "ui_ms", "ms"),
    ("  UI pass, CPU of all threads", "WindowedPasses", "ui_cpu_ms", "ms"),
]


def run_once(bench, extra):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run(
            [bench, f"--benchmark_out={out.name}", "--benchmark_out_format=json", *extra],
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out.name, encoding="utf-8") as f:
            report = json.load(f)
    counters = {}
    for case in report.get("benchmarks", []):
        # "FrameOfPlay/shipped/iterations:1800/manual_time" → "FrameOfPlay/shipped"
        name = "/".join(p for p in case["name"].split("/")
                        if not p.startswith(("iterations:", "manual_time", "repeats:")))
        for key, value in case.items():
            if isinstance(value, (int, float)):
                counters.setdefault(name, {})[key] = value
    return counters


def median_of(runs, name, counter):
    values = [r[name][counter] for r in runs if name in r and counter in r[name]]
    return statistics.median(values) if values else None


def show(value, unit):
    if value is None:
        return "–"
    if unit in ("", "B"):
        return f"{value:.0f} {unit}".strip()
    return f"{value:.1f} {unit}"


def main(argv):
    if len(argv) < 3 or argv[1] in ("-h", "--help"):
        print(__doc__.strip())
        return 0 if len(argv) > 1 else 2
    old, new = argv[1], argv[2]
    rest = argv[3:]
    runs = 3
    extra = []
    if "--" in rest:
        extra = rest[rest.index("--") + 1:]
        rest = rest[:rest.index("--")]
    if rest[:1] == ["--runs"] and len(rest) > 1:
        runs = int(rest[1])
    before, after = [], []
    for i in range(runs):
        print(f"run {i + 1} of {runs}…", file=sys.stderr)
        before.append(run_once(old, extra))
        after.append(run_once(new, extra))
    print(f"| figure (median of {runs} runs each) | before | after |")
    print("|---|---:|---:|")
    for label, name, counter, unit in FIGURES:
        b, a = median_of(before, name, counter), median_of(after, name, counter)
        if b is None and a is None:
            continue
        print(f"| {label} | {show(b, unit)} | {show(a, unit)} |")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
