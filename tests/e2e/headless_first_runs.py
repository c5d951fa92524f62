#!/usr/bin/env python3
"""Runs the built game headless on a fresh data folder, as a player's first two starts would,
and checks what it leaves behind: the save file, byte for byte, the analytics lines, the copy
of a damaged save and the clean-up after a crashed one."""

import json
import os
import subprocess
import sys
import tempfile
from pathlib import Path

GAME = sys.argv[1]
FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)


def run(data, *extra):
    return subprocess.run([GAME, "--headless", "--frames", "120", "--data-dir", str(data), "--seed", "7", *extra],
                          capture_output=True, text=True, timeout=60)


def new_record(**changes):
    record = {"App_Version": "0.1", "Started_Levels_Count": 0, "Completed_Standard_Levels_Count": 0,
              "Completed_Bonus_Levels_Count": 0, "Standard_Levels_Completed_After_Bonus": 0,
              "Failed_Levels_Count": 0, "Current_Level_Index": 0, "Previous_Standard_Level_Name": "",
              "Get_Level_From_Random_List": False, "Color_Preset_Selected": False,
              "Current_Color_Preset_Index": 0, "Previous_Color_Preset_Index": -1, "Currency_Amount": 0,
              "Collected_Keys": 0, "AudioOn": True}
    record.update(changes)
    return json.dumps(record, separators=(",", ":"))


with tempfile.TemporaryDirectory() as tmp:
    data = Path(tmp) / "data"

    first = run(data)
    check(first.returncode == 0, f"first run exited {first.returncode}: {first.stderr}")
    check(first.stderr.count("SAVE FILE NOT FOUND!") == 1, f"first run stderr: {first.stderr!r}")
    saved = (data / "savesData.json").read_text(encoding="utf-8")
    expected = new_record(Started_Levels_Count=1, Color_Preset_Selected=True, Current_Color_Preset_Index=0)
    check(saved == expected, f"first save file:\n{saved}\nexpected:\n{expected}")
    lines = (data / "analytics.jsonl").read_text(encoding="utf-8").splitlines()
    check(len(lines) == 1, f"analytics after one run: {lines}")
    event = json.loads(lines[0])
    check(event["event"] == "level_start", f"event: {event}")
    check(list(event["parameters"].items()) ==
          [("level_number", 1), ("level_name", "Level 01"), ("level_count", 1), ("level_random", 0)],
          f"level_start parameters: {event['parameters']}")

    # A crash left a temporary save behind, and a full disk tore the last analytics line.
    stale = data / ".savesData.json.tmp-999999999-00000000deadbeef"
    stale.write_text("half a save")
    (data / "notes.txt").write_text("not ours")
    with open(data / "analytics.jsonl", "a", encoding="utf-8") as torn:
        torn.write('{"event":"level_fin')

    second = run(data)
    check(second.returncode == 0, f"second run exited {second.returncode}")
    check("SAVE" not in second.stderr, f"second run warned: {second.stderr!r}")
    saved = (data / "savesData.json").read_text(encoding="utf-8")
    check(json.loads(saved)["Started_Levels_Count"] == 2, f"second save file: {saved}")
    check(saved == expected.replace('"Started_Levels_Count":1', '"Started_Levels_Count":2'),
          "the second run keeps the level and the colour preset")
    check(not stale.exists(), "the temporary file of the crashed save is removed at start-up")
    check((data / "notes.txt").read_text() == "not ours", "other files are left alone")
    lines = (data / "analytics.jsonl").read_text(encoding="utf-8").splitlines()
    check(len(lines) == 3 and lines[1] == '{"event":"level_fin', f"the torn line stays apart: {lines}")
    check(json.loads(lines[-1])["parameters"]["level_count"] == 2, f"analytics: {lines}")

    # A damaged save file: the game warns, starts from a new record and writes it back.
    damaged_bytes = b"\xff\xfe not json at all" * 1000
    (data / "savesData.json").write_bytes(damaged_bytes)
    damaged = run(data)
    check(damaged.returncode == 0, f"damaged save: exit {damaged.returncode}")
    warnings = [l for l in damaged.stderr.splitlines() if l.startswith("warning:")]
    check(warnings[:1] == ["warning: SAVE TYPE IS OUT OF DATE!"], f"damaged save stderr: {damaged.stderr!r}")
    check(len(warnings) > 1 and "savesData.json.bad" in warnings[1], f"where the bad file went: {warnings}")
    check((data / "savesData.json.bad").read_bytes() == damaged_bytes, "the damaged file is kept aside")
    check((data / "savesData.json").read_text(encoding="utf-8") == expected, "a new record replaces the damaged one")

    # One wrongly typed field: the warning names it.
    (data / "savesData.json").write_text(expected.replace('"AudioOn":true', '"AudioOn":1'))
    mistyped = run(data)
    check(mistyped.returncode == 0, f"mistyped field: exit {mistyped.returncode}")
    warnings = [l for l in mistyped.stderr.splitlines() if l.startswith("warning:")]
    check(warnings[:1] == ["warning: SAVE TYPE IS OUT OF DATE!"] and '"AudioOn"' in "".join(warnings[1:2]),
          f"mistyped field stderr: {mistyped.stderr!r}")
    check('"AudioOn":1' in (data / "savesData.json.bad").read_text(), "the older .bad copy is replaced")

    # A data folder that cannot hold files: play goes on, with a warning.
    blocker = Path(tmp) / "blocker"
    blocker.write_text("a file where the data folder should be")
    blocked = run(blocker / "data")
    check(blocked.returncode == 0, f"unwritable data folder: exit {blocked.returncode}: {blocked.stderr}")
    check("warning:" in blocked.stderr, f"unwritable data folder stderr: {blocked.stderr!r}")

    # A start timed to its first frame: "ready" on the given descriptor, then its end, while the
    # game plays on to its own end as it would untimed.
    read_end, write_end = os.pipe()
    timed = subprocess.Popen([GAME, "--headless", "--frames", "120", "--data-dir", str(Path(tmp) / "timed"),
                              "--seed", "7", "--ready-fd", str(write_end)],
                             pass_fds=[write_end], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as ready:
        told = ready.read()
    timed.communicate(timeout=60)
    check(told == b"ready\n", f"--ready-fd told {told!r}")
    check(timed.returncode == 0, f"--ready-fd run exited {timed.returncode}")
    check((Path(tmp) / "timed" / "savesData.json").read_text(encoding="utf-8") == expected,
          "a timed first run saves as an untimed one")

    bad_flag = subprocess.run([GAME, "--headless", "--frames", "lots"], capture_output=True, text=True, timeout=30)
    check(bad_flag.returncode != 0 and "--frames" in bad_flag.stderr, f"bad flag: {bad_flag.returncode} {bad_flag.stderr!r}")

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
