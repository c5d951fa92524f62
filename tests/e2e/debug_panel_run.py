#!/usr/bin/env python3
"""Drives the debug panel of the built game headless through an input timeline, as a maker
would with the mouse and keyboard: opens it with the corner button, picks level 3 from the
level list, types a currency amount, saves, and checks the save file and the level the game
reloads into. Key C on the way must say a headless run has nothing to capture, and nothing else goes wrong."""

import json
import subprocess
import sys
import tempfile
from pathlib import Path

GAME = sys.argv[1]
FAILURES = []

MENU = "UI(Clone)/Debug Menu"
PANEL = MENU + "/Panel"


def check(condition, message):
    if not condition:
        FAILURES.append(message)


def timeline(*steps, start=0.5, gap=0.25):
    """One event per step, a quarter second apart, so that each tap's list or focus is there
    for the next."""
    events = []
    for i, (action, value) in enumerate(steps):
        events.append({"time": round(start + i * gap, 3), action: value})
    return {"events": events}


with tempfile.TemporaryDirectory() as tmp:
    data = Path(tmp) / "data"
    script = Path(tmp) / "panel.json"
    script.write_text(json.dumps(timeline(
        ("key", "C"),
        ("tap", MENU + "/Debug Button"),
        ("tap", PANEL + "/Level/Dropdown"),
        ("tap", PANEL + "/Level/Dropdown/Dropdown List/Item 3: Level 03"),
        ("tap", PANEL + "/Currency/Field"),
        ("text", "250"),
        ("key", "Return"),
        ("tap", PANEL + "/Save Changes Button"),
    )))
    run = subprocess.run([GAME, "--headless", "--frames", "600", "--seed", "5", "--data-dir", str(data),
                          "--input", str(script)], capture_output=True, text=True, timeout=60)
    check(run.returncode == 0, f"the run exited {run.returncode}: {run.stderr}")
    check("skipped" not in run.stderr, f"a tap found nothing to tap: {run.stderr}")
    shots = [line for line in run.stderr.splitlines() if "screenshot" in line]
    check(len(shots) == 1 and "nothing to capture" in shots[0], f"key C said: {shots!r}")

    saved = json.loads((data / "savesData.json").read_text(encoding="utf-8"))
    check(saved["Completed_Standard_Levels_Count"] == 2, f"levels completed: {saved}")
    check(saved["Current_Level_Index"] == 2, f"next level index: {saved}")
    check(saved["Currency_Amount"] == 250, f"currency: {saved}")
    check(saved["Started_Levels_Count"] == 2, f"the scene reloaded once: {saved}")

    starts = [json.loads(line) for line in (data / "analytics.jsonl").read_text(encoding="utf-8").splitlines()]
    names = [(e["parameters"]["level_number"], e["parameters"]["level_name"]) for e in starts
             if e["event"] == "level_start"]
    check(names == [(1, "Level 01"), (3, "Level 03")], f"levels started: {names}")

    # A bad step names the object it could not find, and the run goes on.
    script.write_text(json.dumps(timeline(("tap", MENU + "/Panel/Save Changes Button"))))
    closed = subprocess.run([GAME, "--headless", "--frames", "60", "--data-dir", str(Path(tmp) / "other"),
                             "--input", str(script)], capture_output=True, text=True, timeout=60)
    check(closed.returncode == 0, f"a tap on a closed panel exited {closed.returncode}")
    check('tap on "UI(Clone)/Debug Menu/Panel/Save Changes Button" skipped' in closed.stderr,
          f"a tap on a closed panel said: {closed.stderr!r}")

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
