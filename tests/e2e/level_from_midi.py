#!/usr/bin/env python3
"""`pianopath-tools level from-midi`: a small MIDI file made here becomes a level whose melody is
the file's top voice, one white key per note, that passes `level validate`; a file that is not
MIDI, or is cut short, is refused with its name and nothing is written."""

import json
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

TOOLS = sys.argv[1]
FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)


def varlen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def midi_file(pitches, ticks=480, lower=None):
    """Format 0, 120 a minute: quarter notes of `pitches`, each with a note a sixth below
    (`lower`) under it that the top voice leaves out."""
    events = bytearray(b"\x00\xff\x51\x03\x07\xa1\x20")  # tempo 500000 us a quarter
    for p in pitches:
        events += b"\x00" + bytes([0x90, p, 100])
        if lower:
            events += b"\x00" + bytes([0x90, p - 9, 80])
        events += varlen(ticks) + bytes([0x80, p, 0])
        if lower:
            events += b"\x00" + bytes([0x80, p - 9, 0])
    events += b"\x00\xff\x2f\x00"
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, ticks) + b"MTrk" + struct.pack(">I", len(events)) + events


def tools(*args):
    return subprocess.run([TOOLS, *args], capture_output=True, text=True, timeout=120)


with tempfile.TemporaryDirectory() as tmp:
    root = Path(tmp)
    scale = [60, 62, 64, 65, 67, 69, 71, 72]
    pitches = (scale + scale[::-1]) * 5  # 80 notes
    song = root / "scales.mid"
    song.write_bytes(midi_file(pitches, lower=True))
    out = root / "out" / "scales.prefab.json"
    made = tools("level", "from-midi", str(song), "--seed", "3", "--out", str(out))
    check(made.returncode == 0, f"from-midi: exit {made.returncode}: {made.stderr}")
    if out.exists():
        level = json.loads(out.read_text())
        songs = [c for c in level["root"]["components"] if c["type"] == "LevelSong"]
        check(len(songs) == 1, f"{len(songs)} LevelSong components")
        melody = songs[0]["melody"] if songs else ""
        tokens = [t for t in melody.split() if t != "|" and not t.startswith("@") and not t.startswith("R")]
        check(len(tokens) == len(pitches), f"{len(tokens)} notes stored of {len(pitches)}: {melody[:120]}")
        check(tokens[:3] == ["C4/4", "D4/4", "E4/4"], f"the top voice, in quarters: {tokens[:3]}")
        check(melody.startswith("@120 ") or not melody.startswith("@"), f"the tempo: {melody[:10]}")

        def count(node, prefab):
            n = 1 if node.get("prefab", "").endswith(prefab) else 0
            return n + sum(count(c, prefab) for c in node.get("children", []))
        whites = count(level["root"], "key_white.prefab.json")
        check(abs(whites - len(pitches)) <= len(pitches) // 10, f"{whites} white keys for {len(pitches)} notes")
        valid = tools("level", "validate", str(out))
        check(valid.returncode == 0, f"the level does not validate: {valid.stdout}{valid.stderr}")
        again = root / "again.prefab.json"
        tools("level", "from-midi", str(song), "--seed", "3", "--out", str(again))
        check(again.exists() and again.read_bytes() == out.read_bytes(), "the same file and seed, another level")
    else:
        check(False, "no level written")

    good = midi_file(scale)
    for name, data, told in [
        ("not MIDI", b"RIFF this is no song", "not.mid"),
        ("cut short", good[: len(good) - 20], "not.mid"),
        ("no notes", midi_file([]), "not.mid"),
    ]:
        bad = root / "not.mid"
        bad.write_bytes(data)
        target = root / f"{name}.prefab.json"
        refused = tools("level", "from-midi", str(bad), "--out", str(target))
        check(refused.returncode != 0, f"{name}: exit {refused.returncode}")
        lines = refused.stderr.strip().splitlines()
        check(len(lines) == 1 and told in lines[0], f"{name}: told as {refused.stderr!r}")
        check(not target.exists(), f"{name}: a file was written")

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
