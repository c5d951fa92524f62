#!/usr/bin/env python3
"""Plays several headless games at once with --jobs and checks that each plays exactly as it
would alone: game k's result lines (without their job field), its save file and its analytics
equal those of a run of its own with seed S+k on a fresh data folder. Lines come out whole and
tagged; --jobs 1 is the plain run."""

import json
import subprocess
import sys
import tempfile
from pathlib import Path

GAME = sys.argv[1]
FAILURES = []
JOBS = 4
SEED = 11
LEVELS = 4  # through the first bonus level; more only slows the sanitizer run


def check(condition, message):
    if not condition:
        FAILURES.append(message)


def run(data, seed, *extra):
    return subprocess.run([GAME, "--headless", "--autoplay", "--levels", str(LEVELS), "--seed", str(seed),
                           "--data-dir", str(data), *extra], capture_output=True, text=True, timeout=600)


def files(folder):
    return {name: (folder / name).read_bytes() for name in ("savesData.json", "analytics.jsonl")}


with tempfile.TemporaryDirectory() as tmp:
    together = Path(tmp) / "together"
    result = run(together, SEED, "--jobs", str(JOBS))
    check(result.returncode == 0, f"--jobs {JOBS}: exit {result.returncode}: {result.stderr[-800:]}")

    # Every line is one whole JSON object, its job field first.
    by_job = {k: [] for k in range(JOBS)}
    for line in result.stdout.splitlines():
        try:
            parsed = json.loads(line)
        except json.JSONDecodeError:
            FAILURES.append(f"not a whole JSON line: {line!r}")
            continue
        job = parsed.get("job")
        prefix = f'{{"job":{job},'
        check(job in by_job and line.startswith(prefix), f"a line without its job first: {line!r}")
        if job in by_job and line.startswith(prefix):
            by_job[job].append("{" + line[len(prefix):])

    for k in range(JOBS):
        alone_folder = Path(tmp) / f"alone-{k}"
        alone = run(alone_folder, SEED + k)
        check(alone.returncode == 0, f"seed {SEED + k} alone: exit {alone.returncode}: {alone.stderr[-500:]}")
        check(len(by_job[k]) == LEVELS, f"job {k}: {len(by_job[k])} lines, expected {LEVELS}")
        check(by_job[k] == alone.stdout.splitlines(),
              f"job {k} played otherwise than seed {SEED + k} alone:\n{by_job[k]}\n{alone.stdout}")
        job_folder = together / f"job-{k}"
        check(job_folder.is_dir() and files(job_folder) == files(alone_folder),
              f"job {k}: its save file and analytics differ from those of seed {SEED + k} alone")

    # One job is the plain run: the same lines, untagged, and the data folder itself.
    one_folder = Path(tmp) / "one"
    one = run(one_folder, SEED, "--jobs", "1")
    plain = run(Path(tmp) / "plain", SEED)
    check(one.returncode == 0 and one.stdout == plain.stdout and one.stderr == plain.stderr,
          f"--jobs 1 differs from a run without it:\n{one.stdout}{one.stderr}\n{plain.stdout}{plain.stderr}")
    check((one_folder / "savesData.json").is_file() and not (one_folder / "job-0").exists(),
          "--jobs 1 keeps its save in the data folder itself")

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
