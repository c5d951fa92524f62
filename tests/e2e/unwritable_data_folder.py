#!/usr/bin/env python3
"""Plays three levels with the autoplay bot where the save file cannot be written: once with the
data folder path taken by a regular file, once with a folder where `savesData.json` should be.
Each win must carry over to the next level (the progress is kept for the run), and each failed
write must be reported once on stderr."""

import json
import subprocess
import sys
import tempfile
from pathlib import Path

GAME = sys.argv[1]
FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)


def play(data):
    return subprocess.run([GAME, "--headless", "--autoplay", "--levels", "3", "--seed", "4",
                           "--data-dir", str(data)], capture_output=True, text=True, timeout=600)


with tempfile.TemporaryDirectory() as tmp:
    root = Path(tmp)
    blocker = root / "blocker"
    blocker.write_text("a file where the data folder should be")
    folder = root / "folder"
    (folder / "savesData.json").mkdir(parents=True)

    for name, data in [("data folder is a file", blocker), ("save file is a folder", folder)]:
        result = play(data)
        check(result.returncode == 0, f"{name}: exit {result.returncode}: {result.stderr[-800:]}")
        lines = [json.loads(line) for line in result.stdout.splitlines() if line.strip()]
        check([l["level"] for l in lines] == [1, 2, 3], f"{name}: level numbers {[l['level'] for l in lines]}")
        check([l["name"] for l in lines] == ["Level 01", "Level 02", "Level 03"],
              f"{name}: levels played {[l['name'] for l in lines]}")
        check(all(l["result"] == "win" for l in lines), f"{name}: results {lines}")

        warnings = [l for l in result.stderr.splitlines() if l.startswith("warning:")]
        check(result.stderr.count("SAVE FILE NOT FOUND!") == 1,
              f"{name}: the file is looked for once, then the kept record is used: {result.stderr[-800:]}")
        save_warnings = [w for w in warnings if "savesData.json" in w]
        # Three level starts and three bookings, each one write, each one warning.
        check(len(save_warnings) == 6, f"{name}: {len(save_warnings)} save warnings: {save_warnings}")
        check(all("could not be saved" in w for w in save_warnings), f"{name}: {save_warnings}")

    check(blocker.read_text() == "a file where the data folder should be", "the blocking file is untouched")
    check(sorted(p.name for p in folder.iterdir()) == ["analytics.jsonl", "savesData.json"],
          f"nothing left behind: {sorted(p.name for p in folder.iterdir())}")
    check(not any((folder / "savesData.json").iterdir()), "the folder in the save's place is untouched")
    events = (folder / "analytics.jsonl").read_text().splitlines()
    check(len(events) == 6, f"analytics still written beside the save: {events}")

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
