#!/usr/bin/env python3
"""Damages a copy of the shipped assets the way a bad edit would (a template nested 60,000 deep,
a particle effect asking for two billion particles at 1e38 a second) and checks that the game
still plays through it headless, naming each file, and that `level validate` reports a deep level
file with a non-zero exit instead of crashing."""

import json
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

GAME, TOOLS, ASSETS = sys.argv[1], sys.argv[2], Path(sys.argv[3])
FAILURES = []
DEEP = '{"type": "Prefab", "root": ' + "[" * 60000 + "]" * 60000 + "}"


def check(condition, message):
    if not condition:
        FAILURES.append(message)


def particle_systems(node):
    if isinstance(node, dict):
        if node.get("type") == "ParticleSystem":
            yield node
        for value in node.values():
            yield from particle_systems(value)
    elif isinstance(node, list):
        for value in node:
            yield from particle_systems(value)


with tempfile.TemporaryDirectory() as tmp:
    assets = Path(tmp) / "assets"
    shutil.copytree(ASSETS, assets)
    (assets / "prefabs/fx_star_burst.prefab.json").write_text(DEEP)
    huge = assets / "prefabs/fx_right_note.prefab.json"
    template = json.loads(huge.read_text(encoding="utf-8"))
    for system in particle_systems(template):
        system.setdefault("main", {})["maxParticles"] = 2147483647
        system.setdefault("emission", {})["rateOverTime"] = 1e38
    huge.write_text(json.dumps(template), encoding="utf-8")

    play = subprocess.run([GAME, "--headless", "--autoplay", "--levels", "2", "--frames", "20000",
                           "--assets", str(assets), "--data-dir", str(Path(tmp) / "data"), "--seed", "5"],
                          capture_output=True, text=True, timeout=600)
    check(play.returncode == 0, f"game exit {play.returncode}: {play.stderr[-2000:]}")
    check("prefabs/fx_star_burst.prefab.json: nested too deep" in play.stderr, f"game stderr: {play.stderr[:2000]!r}")
    check("prefabs/fx_right_note.prefab.json: /root/components/0/main/maxParticles" in play.stderr,
          f"game stderr: {play.stderr[:2000]!r}")
    finished = [json.loads(line) for line in play.stdout.splitlines() if line.startswith("{")]
    check(len(finished) == 2, f"levels finished: {play.stdout!r}")

    deep_level = Path(tmp) / "deep.prefab.json"
    deep_level.write_text(DEEP)
    shipped = str(ASSETS / "levels/level_01.prefab.json")
    validate = subprocess.run([TOOLS, "level", "validate", str(deep_level), shipped],
                              capture_output=True, text=True, timeout=120)
    check(validate.returncode == 1, f"validate exit {validate.returncode}: {validate.stderr[-2000:]}")
    check("nested too deep" in validate.stdout and str(deep_level) in validate.stdout,
          f"validate stdout: {validate.stdout!r}")

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
