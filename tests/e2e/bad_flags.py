#!/usr/bin/env python3
"""Runs the built game with flags a user can get wrong: each one is refused with a message
naming the flag and a non-zero exit, and nothing is written to the player's own data folder."""

import os
import subprocess
import sys
import tempfile
from pathlib import Path

GAME = sys.argv[1]
FAILURES = []

CASES = [
    (["--data-dir", ""], "--data-dir"),
    (["--assets", ""], "--assets"),
    (["--input", ""], "--input"),
    (["--frames", ""], "--frames"),
    (["--levels", ""], "--levels"),
    (["--frames", "lots"], "--frames"),
    (["--frames", "-3"], "--frames"),
    (["--levels", "0"], "--levels"),
    (["--resolution", "big"], "--resolution"),
    (["--autoplay=clever"], "--autoplay"),
    (["--jobs", ""], "--jobs"),
    (["--jobs", "0"], "--jobs"),
    (["--jobs", "-2"], "--jobs"),
    (["--jobs", "many"], "--jobs"),
    (["--jobs", "65"], "--jobs"),
    (["--ready-fd", "-1"], "--ready-fd"),
    (["--ready-fd", "250"], "--ready-fd"),  # not open
]
# Games side by side are for headless runs only.
WINDOWED_CASES = [
    (["--jobs", "2"], "--jobs"),
]

with tempfile.TemporaryDirectory() as home:
    env = dict(os.environ, HOME=home, XDG_DATA_HOME=str(Path(home) / "xdg"))
    for flags, named in [(["--headless", *f], n) for f, n in CASES] + WINDOWED_CASES:
        run = subprocess.run([GAME, "--frames", "5", *flags], capture_output=True, text=True,
                             timeout=60, env=env)
        if run.returncode == 0 or named not in run.stderr:
            FAILURES.append(f"{flags}: exit {run.returncode}, stderr {run.stderr!r}")
    written = [str(p) for p in Path(home).rglob("*")]
    if written:
        FAILURES.append(f"the refused runs wrote into the player's folders: {written}")

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
