#!/usr/bin/env python3
"""Plays twelve levels of the shipped content with the autoplay bot from a new record, as
`pianopath --headless --autoplay --levels 12` does, through the screens (the bot taps the start
and continue buttons), and checks the run: level order, the bonus cadence, no random level twice
in a row, every standard level won, the save counters, the currency earned on the finish screens
and the analytics events."""

import json
import subprocess
import sys
import tempfile
from pathlib import Path

GAME = sys.argv[1]
ASSETS = Path(sys.argv[2])
FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)


def run(*args, timeout=600):
    return subprocess.run([GAME, "--headless", *args], capture_output=True, text=True, timeout=timeout)


settings = json.loads((ASSETS / "settings/gameplay.asset.json").read_text())


def names(paths):
    return [json.loads((ASSETS / p).read_text())["root"]["name"] for p in paths]


main_names = names(settings["MainLevelsList"])
random_names = names(settings["RandomLevelsList"])
bonus_names = names(settings["BonusLevelsList"])
every = settings["bonusLevelEvery"]

with tempfile.TemporaryDirectory() as tmp:
    data = Path(tmp) / "data"
    result = run("--autoplay", "--levels", "12", "--seed", "11", "--data-dir", str(data))
    check(result.returncode == 0, f"exit {result.returncode}: {result.stderr[-800:]}")
    lines = [json.loads(line) for line in result.stdout.splitlines() if line.strip()]
    check(len(lines) == 12, f"expected 12 level lines, got {len(lines)}: {result.stdout[-800:]}")
    keys = ["level", "name", "type", "result", "score", "multiplier", "energy", "seconds"]
    for line in lines:
        check(list(line) == keys, f"line keys: {list(line)}")

    standard = [l for l in lines if l["type"] == "Standard"]
    for l in standard:
        check(l["result"] == "win", f"the bot lost a standard level: {l}")
        check(20 <= l["seconds"] <= 45, f"a level should last 20 to 45 s of play: {l}")
    # Three standard wins, then a bonus level showing the next number, and again.
    pattern = ["Bonus" if (i + 1) % (every + 1) == 0 else "Standard" for i in range(12)]
    check([l["type"] for l in lines] == pattern, f"bonus cadence: {[l['type'] for l in lines]}")
    check([l["name"] for l in standard[:len(main_names)]] == main_names,
          f"the main list in order: {[l['name'] for l in standard]}")
    for l in standard[len(main_names):]:
        check(l["name"] in random_names, f"after the main list, levels come from the random list: {l}")
    for a, b in zip(standard, standard[1:]):
        check(a["name"] != b["name"], f"a random level right after itself: {a['name']}")
    bonus = [l for l in lines if l["type"] == "Bonus"]
    check([l["name"] for l in bonus[:len(bonus_names)]] == bonus_names, f"bonus levels in order: {bonus}")
    for l in bonus:
        check(l["score"] > 0, f"the bot scores on bonus levels: {l}")
    numbers = [l["level"] for l in lines]
    check(numbers == [1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9, 10], f"shown level numbers: {numbers}")

    # Each finish screen earns a tenth of the score shown at the end, the multiplier included;
    # the saved currency is their sum.
    earned = sum(l["score"] * l["multiplier"] // 10 for l in lines if l["result"] == "win")
    record = json.loads((data / "savesData.json").read_text())
    check(record["Currency_Amount"] == earned, f"saved currency {record['Currency_Amount']}, finish screens earned {earned}")
    expected = {"Started_Levels_Count": 12, "Completed_Standard_Levels_Count": 9,
                "Completed_Bonus_Levels_Count": 3, "Standard_Levels_Completed_After_Bonus": 0,
                "Failed_Levels_Count": 0, "Get_Level_From_Random_List": True,
                "Previous_Standard_Level_Name": standard[-1]["name"]}
    for key, value in expected.items():
        check(record[key] == value, f"save {key} = {record[key]}, expected {value}")

    events = [json.loads(l) for l in (data / "analytics.jsonl").read_text().splitlines()]
    check([e["event"] for e in events] == ["level_start", "level_finish"] * 12,
          f"analytics events: {[e['event'] for e in events]}")
    finishes = [e["parameters"] for e in events if e["event"] == "level_finish"]
    check([f["level_name"] for f in finishes] == [l["name"] for l in lines], "analytics names follow the play")
    check(all(f["result"] == "win" for f in finishes), "every finish reported as a win")
    check([f["level_count"] for f in finishes] == list(range(1, 13)), "level_count counts every start")
    randoms = [f["level_random"] for f in finishes]
    check(randoms[:5] == [0, 0, 0, 0, 0], f"main levels and the first bonus levels are not random: {randoms}")

    # The random bot presses at random; whatever it does, the game keeps going.
    chaos = run("--autoplay=random", "--levels", "2", "--seed", "5", "--data-dir", str(Path(tmp) / "chaos"))
    check(chaos.returncode == 0, f"random autoplay: exit {chaos.returncode}: {chaos.stderr[-500:]}")
    check(len(chaos.stdout.splitlines()) == 2, f"random autoplay lines: {chaos.stdout}")

    # A scripted timeline: start with a tap, then hold the finger down.
    script = Path(tmp) / "hold.json"
    script.write_text(json.dumps({"events": [
        {"time": 0.2, "pointer": "down", "x": 540, "y": 900}, {"time": 0.3, "pointer": "up"},
        {"time": 0.5, "pointer": "down"}]}))
    held = run("--input", str(script), "--frames", "240", "--data-dir", str(Path(tmp) / "script"))
    check(held.returncode == 0, f"scripted input: exit {held.returncode}: {held.stderr[-500:]}")
    bad = Path(tmp) / "bad.json"
    bad.write_text('{"events": [{"time": "soon", "pointer": "down"}]}')
    refused = run("--input", str(bad), "--frames", "10", "--data-dir", str(Path(tmp) / "bad"))
    check(refused.returncode != 0 and "--input" in refused.stderr, f"bad input file: {refused.returncode} {refused.stderr!r}")

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
