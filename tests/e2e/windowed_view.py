#!/usr/bin/env python3
"""What a player sees in the window, from screenshots under Xvfb: the launch screen over the
level in its preset's fog colour with the title's white letters; then, with the bot playing, the
energy bar's fill in the in-level display, the score's white digits where the score stands,
and the flash colour of the keys the character has just pressed, under it. Places are the UI
template's own (canvas units of 1080 x 1920, scaled to the window). Skipped (exit 77) without
xvfb-run."""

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
XVFB = shutil.which("xvfb-run")
if not XVFB:
    print("SKIP: xvfb-run is not installed (scripts/deps installs xvfb)")
    sys.exit(77)
ENV = dict(os.environ, LP_NUM_THREADS="2")  # the software renderer takes every core otherwise
WIDTH, HEIGHT = 540, 960
FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)


def shot(path, frames, *args):
    run = subprocess.run([XVFB, "-a", "-s", "-screen 0 1280x1024x24", GAME, "--fixed-step",
                          "--resolution", f"{WIDTH}x{HEIGHT}", "--frames", str(frames),
                          "--screenshot", str(path), "--seed", "11", *args],
                         capture_output=True, text=True, timeout=180, env=ENV)
    if run.returncode != 0 or not path.exists():
        FAILURES.append(f"no screenshot of frame {frames}: exit {run.returncode}, {run.stderr!r}")
        return None
    return read_png(path)


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def ui_rect(*names):
    """The window rectangle (x0, y0, x1, y1 from the top left) of a UI object anchored at one
    point of a full-screen canvas, found by its path of names in the UI template."""
    node = json.loads((ASSETS / "prefabs" / "ui.prefab.json").read_text(encoding="utf-8"))["root"]
    for name in names:
        node = next(child for child in node.get("children", []) if child.get("name") == name)
    rect = next(c for c in node["components"] if c["type"] == "RectTransform")
    (ax, ay), (px, py) = rect["anchorMin"], rect.get("pivot", [0.5, 0.5])
    (x, y), (w, h) = rect["anchoredPosition"], rect["sizeDelta"]
    left = ax * 1080 + x - px * w
    bottom = ay * 1920 + y - py * h
    sx, sy = WIDTH / 1080, HEIGHT / 1920
    return (left * sx, (1920 - bottom - h) * sy, (left + w) * sx, (1920 - bottom) * sy)


def pixels(image, box):
    width, height, rows = image
    x0, y0, x1, y1 = (int(v) for v in box)
    for y in range(max(0, y0), min(height, y1)):
        row = rows[y]
        for x in range(max(0, x0), min(width, x1)):
            yield tuple(row[3 * x:3 * x + 3])


def near(a, b, tolerance):
    return all(abs(p - q) <= tolerance for p, q in zip(a, b))


def count(image, box, test):
    return sum(1 for p in pixels(image, box) if test(p))


settings = json.loads((ASSETS / "settings" / "gameplay.asset.json").read_text(encoding="utf-8"))
level = json.loads((ASSETS / "levels" / "level_01.prefab.json").read_text(encoding="utf-8"))
scheme = next(c for c in level["root"]["components"] if "colorSchemeIndex" in c)["colorSchemeIndex"]
FOG = hex_colour(settings["sceneColors"][scheme]["fog"])
white = lambda p: min(p) >= 225

with tempfile.TemporaryDirectory() as tmp:
    tmp = Path(tmp)

    launch = shot(tmp / "launch.png", 150, "--data-dir", str(tmp / "launch"))
    if launch:
        edges = [(2, HEIGHT * 0.45, 6, HEIGHT * 0.55), (WIDTH - 6, HEIGHT * 0.45, WIDTH - 2, HEIGHT * 0.55)]
        for box in edges:
            seen = list(pixels(launch, box))
            check(all(near(p, FOG, 10) for p in seen),
                  f"the launch screen's edge at {box} is not the fog colour {FOG}: {sorted(set(seen))[:4]}")
        title = ui_rect("Launch Screen", "Title")
        check(count(launch, title, white) > 2000,
              f"the launch screen's title shows few white letters in {title}")

    play = shot(tmp / "play.png", 420, "--autoplay", "--data-dir", str(tmp / "play"))
    if play:
        bar = ui_rect("Gameplay Screen", "Energy Bar")
        fill = hex_colour("#FFD23F")
        # The fill grows from the left: its first tenth is lit whenever there is energy.
        x0, y0, x1, y1 = bar
        left_tenth = (x0 + (x1 - x0) * 0.06, (y0 + y1) / 2 - 2, x0 + (x1 - x0) * 0.12, (y0 + y1) / 2 + 2)
        check(count(play, left_tenth, lambda p: near(p, fill, 24)) > 10,
              f"no energy in the bar's fill colour {fill} at {left_tenth}")
        score = ui_rect("Gameplay Screen", "Score")
        check(count(play, score, white) > 150, f"the score shows few white digits in {score}")
        # The character walks the middle of the screen; the keys just behind it have flashed.
        under = (WIDTH * 0.3, HEIGHT * 0.62, WIDTH * 0.7, HEIGHT * 0.8)
        flash = lambda p: p[1] >= 180 and p[0] <= 170 and p[2] <= 170
        check(count(play, under, flash) > 500,
              f"no pressed key's green flash under the character in {under}")

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
