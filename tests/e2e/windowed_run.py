#!/usr/bin/env python3
"""Runs the built game in a window under Xvfb: a screenshot of the first frames has the size
asked for and the level's colour at its edge, the renderers' programs are cached and a spoilt
cache file is compiled again, a scripted run with a fixed step plays the same twice, a machine
without a display or without OpenGL 3.3 gets one line and a headless game, and a screenshot
that cannot be written, or one asked of a headless run, is refused clearly.
Skipped (exit 77) without xvfb-run."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from pngs import read_png

GAME = sys.argv[1]
ASSETS = Path(__file__).resolve().parents[2] / "assets"
FAILURES = []
XVFB = shutil.which("xvfb-run")
if not XVFB:
    print("SKIP: xvfb-run is not installed (scripts/deps installs xvfb)")
    sys.exit(77)

# The software renderer takes every core by default; the machine is shared.
ENV = dict(os.environ, LP_NUM_THREADS="2")


def check(condition, message):
    if not condition:
        FAILURES.append(message)


def windowed(*args, env=ENV):
    return subprocess.run([XVFB, "-a", "-s", "-screen 0 1280x1024x24", GAME, *args],
                          capture_output=True, text=True, timeout=120, env=env)


def preset_fog_colours():
    settings = json.loads((ASSETS / "settings" / "gameplay.asset.json").read_text(encoding="utf-8"))
    found = []

    def walk(node):
        if isinstance(node, dict):
            fog = node.get("fog")
            if isinstance(fog, str) and fog.startswith("#") and len(fog) == 7:
                found.append(tuple(int(fog[i:i + 2], 16) for i in (1, 3, 5)))
            for value in node.values():
                walk(value)
        elif isinstance(node, list):
            for value in node:
                walk(value)

    walk(settings)
    return found


with tempfile.TemporaryDirectory() as tmp:
    tmp = Path(tmp)
    # The renderers' programs are cached between starts: here in a cache of the test's own.
    cache = tmp / "cache" / "pianopath"
    ENV["XDG_CACHE_HOME"] = str(tmp / "cache")

    # A screenshot of frame 30 at the size asked for, in the first level's colour.
    shot = tmp / "frame.png"
    run = windowed("--fixed-step", "--frames", "30", "--screenshot", str(shot), "--resolution", "540x960",
                   "--data-dir", str(tmp / "shot-data"), "--seed", "5")
    check(run.returncode == 0, f"the screenshot run exited {run.returncode}: {run.stderr!r}")
    check("running headless" not in run.stderr, f"no window under Xvfb: {run.stderr!r}")
    if shot.exists():
        width, height, rows = read_png(shot)
        check((width, height) == (540, 960), f"the screenshot is {width}x{height}, not 540x960")
        # The level is drawn over its preset's fog colour (tests/e2e/windowed_view.py looks closer).
        edge = {tuple(rows[y][0:3]) for y in range(height * 2 // 5, height * 3 // 5, 16)}
        fogs = preset_fog_colours()
        check(len(edge) == 1 and edge <= set(fogs),
              f"the screenshot's left edge shows {sorted(edge)[:5]}, not one of the presets' colours {fogs}")
    else:
        FAILURES.append(f"no screenshot written: {run.stderr!r}")

    # The start stored its programs; one spoilt is compiled again, stored whole, and the level
    # looks as it did.
    programs = sorted(path.name for path in cache.glob("*.program"))
    check(programs == ["UI image.program", "UI.program", "particles.program", "scene.program",
                       "shadow.program"],
          f"the window cached the programs {programs}")
    if shot.exists() and programs:
        (cache / "scene.program").write_bytes(b"PPGB not a program")
        again = tmp / "again.png"
        run = windowed("--fixed-step", "--frames", "30", "--screenshot", str(again), "--resolution",
                       "540x960", "--data-dir", str(tmp / "again-data"), "--seed", "5")
        check(run.returncode == 0 and again.exists(), f"the run over a spoilt cache: {run.stderr!r}")
        if again.exists():
            before, after = read_png(shot)[2], read_png(again)[2]
            check([row[0:3] for row in before] == [row[0:3] for row in after],
                  "the level's edge differs after a spoilt cache")
        stored = (cache / "scene.program").read_bytes()
        check(stored.startswith(b"PPGB") and len(stored) > 100, f"the spoilt program is left: {stored[:32]!r}")

    # A scripted run with a fixed step plays the same every time, in a window as headless.
    script = tmp / "hold.json"
    script.write_text(json.dumps({"events": [
        {"time": 0.5, "pointer": "down", "x": 270, "y": 380},
        {"time": 0.6, "pointer": "up"},
        {"time": 1.5, "pointer": "down", "x": 270, "y": 380},
        {"time": 3.0, "pointer": "move", "x": 300, "y": 380, "over": 1.0},
        {"time": 6.0, "pointer": "move", "x": 240, "y": 380, "over": 1.0},
    ]}))
    results = []
    for attempt in range(2):
        run = windowed("--fixed-step", "--resolution", "540x960", "--input", str(script), "--levels", "1",
                       "--frames", "3000", "--seed", "3", "--data-dir", str(tmp / f"repeat-{attempt}"))
        check(run.returncode == 0, f"scripted run {attempt} exited {run.returncode}: {run.stderr!r}")
        results.append(run.stdout)
    check(results[0] and results[0] == results[1],
          f"two scripted windowed runs printed different results: {results!r}")
    check(results[0].count('"level":1') == 1, f"the scripted run ended no level: {results[0]!r}")

    # The screenshot key (C) writes the next frame into the data folder.
    keys = tmp / "key-c.json"
    keys.write_text(json.dumps({"events": [{"frame": 20, "key": "C"}]}))
    run = windowed("--fixed-step", "--resolution", "540x960", "--input", str(keys), "--frames", "40",
                   "--data-dir", str(tmp / "key-c"))
    shots = sorted((tmp / "key-c").glob("screenshot-*.png"))
    check(run.returncode == 0 and len(shots) == 1, f"key C wrote {shots}: {run.stderr!r}")
    if shots:
        check(read_png(shots[0])[:2] == (540, 960), f"key C's picture is not of the window: {shots[0]}")

    # No display: one line that says so, and the game plays headless.
    no_display = {k: v for k, v in ENV.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    run = subprocess.run([GAME, "--autoplay", "--levels", "1", "--seed", "11", "--data-dir", str(tmp / "nodisplay")],
                         capture_output=True, text=True, timeout=120, env=no_display)
    lines = [line for line in run.stderr.splitlines() if "display" in line]
    check(run.returncode == 0, f"the run without a display exited {run.returncode}: {run.stderr!r}")
    check(len(lines) == 1 and "running headless" in lines[0],
          f"the run without a display said {run.stderr!r}")
    check(run.stdout.count('"level":1') == 1, f"the run without a display played no level: {run.stdout!r}")

    # A display named but gone (no server at DISPLAY, no Wayland): the same, not a game run in
    # an invisible window off screen.
    gone = dict(no_display, DISPLAY=":9876")
    run = subprocess.run([GAME, "--autoplay", "--levels", "1", "--seed", "11", "--data-dir", str(tmp / "gone")],
                         capture_output=True, text=True, timeout=120, env=gone)
    lines = [line for line in run.stderr.splitlines() if "display" in line]
    check(run.returncode == 0 and len(lines) == 1 and ":9876" in lines[0] and "running headless" in lines[0],
          f"the run with a display that is gone exited {run.returncode} and said {run.stderr!r}")
    check(run.stdout.count('"level":1') == 1, f"the run with a display that is gone played no level: {run.stdout!r}")

    # A display without OpenGL 3.3 (Mesa told to offer 3.0 only): the same, said of GL.
    run = windowed("--frames", "30", "--data-dir", str(tmp / "old-gl"),
                   env=dict(ENV, MESA_GL_VERSION_OVERRIDE="3.0"))
    lines = [line for line in run.stderr.splitlines() if "OpenGL" in line]
    check(run.returncode == 0 and len(lines) == 1 and "3.3" in lines[0] and "running headless" in lines[0],
          f"the run without GL 3.3 exited {run.returncode} and said {run.stderr!r}")

    # Screenshots that cannot be: an unwritable path, a headless run, no frame to take.
    for flags, expect in [
        (["--frames", "5", "--screenshot", str(tmp / "missing" / "x.png")], "missing"),
        (["--frames", "5", "--screenshot", str(tmp)], "folder"),
        (["--headless", "--frames", "5", "--screenshot", str(tmp / "x.png")], "headless"),
        (["--screenshot", str(tmp / "x.png")], "--frames"),
    ]:
        run = windowed(*flags, "--data-dir", str(tmp / "bad-shot"))
        errors = [line for line in run.stderr.splitlines() if "--screenshot" in line]
        check(run.returncode != 0 and len(errors) == 1 and expect in errors[0],
              f"{flags}: exit {run.returncode}, stderr {run.stderr!r}")
        check(not (tmp / "x.png").exists(), f"{flags}: a refused run wrote its screenshot")

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
