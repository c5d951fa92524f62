#!/usr/bin/env python3
"""Installs the built game into a temporary prefix, as `cmake --install` does for a package, and
checks what a desktop gets: the executables, the assets where the game looks for them, a desktop
entry that starts it by name and a 256x256 icon; then plays the installed game headless."""

import os
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

BUILD = sys.argv[1]
FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)


with tempfile.TemporaryDirectory() as tmp:
    prefix = Path(tmp) / "prefix"
    run = subprocess.run(["cmake", "--install", BUILD, "--prefix", str(prefix)],
                         capture_output=True, text=True, timeout=120)
    check(run.returncode == 0, f"cmake --install exited {run.returncode}: {run.stderr!r}")
    for path in ["bin/pianopath", "bin/pianopath-tools", "share/pianopath/assets/settings/build.asset.json",
                 "share/applications/pianopath.desktop", "share/icons/hicolor/256x256/apps/pianopath.png"]:
        check((prefix / path).is_file(), f"not installed: {path}")
    check(os.access(prefix / "bin/pianopath", os.X_OK), "bin/pianopath is not executable")

    desktop = prefix / "share/applications/pianopath.desktop"
    if desktop.is_file():
        lines = desktop.read_text(encoding="utf-8").splitlines()
        entry = dict(line.split("=", 1) for line in lines[1:] if "=" in line)
        check(lines[0] == "[Desktop Entry]", f"the desktop entry starts {lines[0]!r}")
        for key, value in [("Type", "Application"), ("Exec", "pianopath"), ("Icon", "pianopath"),
                           ("Terminal", "false")]:
            check(entry.get(key) == value, f"desktop entry {key}={entry.get(key)!r}, expected {value!r}")
        check("Game" in entry.get("Categories", "").split(";"), "the desktop entry is not in Game")

    icon = prefix / "share/icons/hicolor/256x256/apps/pianopath.png"
    if icon.is_file():
        head = icon.read_bytes()[:33]
        check(head[:8] == b"\x89PNG\r\n\x1a\n", "the icon is not a PNG")
        width, height = struct.unpack(">II", head[16:24])
        check((width, height) == (256, 256), f"the icon is {width}x{height}")

    run = subprocess.run([str(prefix / "bin/pianopath"), "--headless", "--frames", "60",
                          "--data-dir", str(Path(tmp) / "data")], capture_output=True, text=True, timeout=60)
    check(run.returncode == 0, f"the installed game exited {run.returncode}: {run.stderr!r}")

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
