#!/usr/bin/env python3
"""Runs `pianopath-tools level generate` with options a designer could mistype and checks that
each one ends with a non-zero exit, one line naming the option and no file written; then that
values at the edges of the ranges still make a level with no nulls in it, as many keys as asked
for."""

import json
import subprocess
import sys
import tempfile
from pathlib import Path

TOOLS = sys.argv[1]
FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)


# (extra arguments, the option the message names)
BAD = [
    (["--spacing", "nan"], "--spacing"),
    (["--spacing", "-nan"], "--spacing"),
    (["--spacing", "inf"], "--spacing"),
    (["--curviness", "nan"], "--curviness"),
    (["--slope", "1e999"], "--slope"),
    (["--black-density", "-inf"], "--black-density"),
    (["--spacing", "0.4"], "--spacing"),
    (["--keys", "nan"], "--keys"),
    (["--keys", "1e9"], "--keys"),
    (["--keys", "99999999999999999999"], "--keys"),
    (["--keys", "100001"], "--keys"),
    (["--keys", "9"], "--keys"),
    (["--stars", "inf"], "--stars"),
    (["--obstacles", "-1"], "--obstacles"),
    (["--drains", "nan"], "--drains"),
    (["--resets", "2.5"], "--resets"),
    (["--bonus-length", "0"], "--bonus-length"),
    (["--colour", "inf"], "--colour"),
    (["--seed", "-1"], "--seed"),
    (["--seed", "4294967296"], "--seed"),
    (["--seed", "nan"], "--seed"),
    (["--bonus", "--notes", "nan"], "--notes"),
    (["--bonus", "--notes", "1e400"], "--notes"),
    ([b"--name", b"Level \xff\xfe"], "--name"),
    ([b"--name", b"Level \xc3"], "--name"),
    (["--name", "two\nlines"], "--name"),
    (["--name", ""], "--name"),
]

GOOD = [
    ["--keys", "10", "--resets", "50", "--stars", "50", "--obstacles", "50", "--drains", "50"],
    ["--spacing", "0.5", "--curviness", "1.5", "--slope", "5", "--black-density", "0.5", "--seed", "4294967295"],
    ["--name", "Niveau été ♪", "--keys", "2000", "--bonus-length", "100"],
    ["--bonus", "--notes", "4", "--name", "Bonus ♪"],
    ["--keys", "100000", "--seed", "3"],
]


def has_null(value):
    if value is None:
        return True
    if isinstance(value, dict):
        return any(has_null(v) for v in value.values())
    if isinstance(value, list):
        return any(has_null(v) for v in value)
    return False


with tempfile.TemporaryDirectory() as tmp:
    out = Path(tmp) / "level.prefab.json"
    for extra, option in BAD:
        shown = repr(extra)
        encoded = [a if isinstance(a, bytes) else a.encode() for a in extra]
        run = subprocess.run([TOOLS.encode(), b"level", b"generate", *encoded, b"-o", bytes(out)],
                             capture_output=True, timeout=60)
        stderr = run.stderr.decode(errors="replace")
        check(run.returncode > 0, f"{shown}: exit {run.returncode}, expected an error code (negative: a signal)")
        check(len(stderr.splitlines()) == 1 and option in stderr, f"{shown}: stderr {stderr!r}")
        check(not out.exists(), f"{shown}: a file was written")
        out.unlink(missing_ok=True)

    for extra in GOOD:
        run = subprocess.run([TOOLS, "level", "generate", *extra, "-o", str(out)], capture_output=True,
                             text=True, timeout=120)
        check(run.returncode == 0, f"{extra}: exit {run.returncode}: {run.stderr}")
        if run.returncode == 0:
            level = json.loads(out.read_text(encoding="utf-8"))
            check(not has_null(level), f"{extra}: nulls in the level")
            if "--keys" in extra:
                keys = level["root"]["children"][1]["children"]
                wanted = int(extra[extra.index("--keys") + 1])
                check(len(keys) == wanted, f"{extra}: {len(keys)} keys written")
        out.unlink(missing_ok=True)

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
