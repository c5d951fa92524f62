#!/usr/bin/env python3
"""`pianopath-tools level from-midi`: a small MIDI file made here becomes a level whose melody is
the file's top voice, one white key per note, that passes `level validate`; a file that is not
MIDI, or is cut short, is refused with its name and nothing is written. A song of uneven notes
and rests becomes a level whose white keys lie as far apart as the walk goes between their
notes' onsets (gaps too short or too long clamped, and said so), with its black keys, stars,
obstacles and drains only in the gaps between phrases, and the bot wins it."""

import json
import math
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

TOOLS = sys.argv[1]
GAME = sys.argv[2]
ASSETS = Path(sys.argv[3])
FAILURES = []
TICKS = 480  # a quarter note, at 120 a minute: half a second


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


def rhythm_file(notes):
    """Format 0, 120 a minute: (pitch, ticks sounding, ticks of rest after) in turn."""
    events = bytearray(b"\x00\xff\x51\x03\x07\xa1\x20")
    wait = 0
    for pitch, ticks, rest in notes:
        events += varlen(wait) + bytes([0x90, pitch, 100]) + varlen(ticks) + bytes([0x80, pitch, 0])
        wait = rest
    events += varlen(wait) + b"\xff\x2f\x00"
    return b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS) + b"MTrk" + struct.pack(">I", len(events)) + events


def objects(node, prefab):
    """The objects of a level made from `prefab`, in file order."""
    found = [node] if node.get("prefab", "").endswith(prefab) else []
    for child in node.get("children", []):
        found += objects(child, prefab)
    return found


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

    # Fifteen phrases of nine notes, uneven in length: quarters, eighths, a dotted quarter, and
    # a half note and a quarter rest to end each. The first phrase has a 32nd note (a gap too
    # short for a key), and the sixth a rest four beats long (a walk too long, cut).
    q = TICKS
    phrase = [(60, q, 0), (62, q // 2, 0), (64, q // 2, 0), (65, q * 3 // 2, 0), (67, q // 2, 0),
              (69, q, 0), (67, q, 0), (65, q, 0), (64, q * 2, q)]
    song_notes = []
    for k in range(15):
        notes = list(phrase)
        if k == 0:
            notes[1] = (62, q // 8, 0)
            notes[2] = (64, q // 2 + q * 3 // 8, 0)
        if k == 5:
            notes[-1] = (64, q * 2, q * 4)
        song_notes += notes
    onsets, ends, t = [], [], 0
    for _, ticks, rest in song_notes:
        onsets.append(t / TICKS * 0.5)
        ends.append((t + ticks) / TICKS * 0.5)
        t += ticks + rest
    phrase_ends = {i for i in range(len(song_notes) - 1) if onsets[i + 1] - ends[i] > 0.01}
    speed = json.loads((ASSETS / "settings/gameplay.asset.json").read_text())["mainPlayerMovingSpeed"]

    rhythm = root / "rhythm.mid"
    rhythm.write_bytes(rhythm_file(song_notes))
    out = root / "rhythm.prefab.json"
    made = tools("level", "from-midi", str(rhythm), "--seed", "5", "--out", str(out))
    check(made.returncode == 0, f"rhythm: exit {made.returncode}: {made.stderr}")
    check("1 gaps between notes were shorter" in made.stdout and "widened" in made.stdout,
          f"the short gap is not told: {made.stdout!r}")
    check("1 gaps between notes were longer" in made.stdout and "cut" in made.stdout,
          f"the long rest is not told: {made.stdout!r}")
    if out.exists():
        level = json.loads(out.read_text())
        along = lambda key: key["components"]["Key"]["keyPositionOnPath"]
        whites = objects(level["root"], "key_white.prefab.json")
        check(len(whites) == len(song_notes), f"{len(whites)} white keys for {len(song_notes)} notes")
        # The walk between two keys is the time between their notes' onsets, within the clamp.
        clamped = 0
        for i in range(min(len(whites), len(song_notes)) - 1):
            walked = along(whites[i + 1]) - along(whites[i])
            wanted = (onsets[i + 1] - onsets[i]) * speed
            expected = min(max(wanted, 1.0), 12.0)
            clamped += expected != wanted
            if abs(walked - expected) > 0.01:
                check(False, f"keys {i} and {i + 1}: {walked:.3f} units apart, for {wanted:.3f} of walk")
                break
        check(clamped == 2, f"{clamped} gaps clamped, of the fixture's two")

        # Every hazard lies in a gap after a phrase's last note, between its key and the next.
        def gap_of(distance):
            return next((i for i in range(len(whites) - 1)
                         if along(whites[i]) < distance < along(whites[i + 1])), None)

        def gap_near(position):
            # The path runs smooth and its keys a unit or more apart: the nearest white key and
            # the nearer of its neighbours bound the gap a pickup sits in.
            far = [math.dist(position, w["position"]) for w in whites]
            j = far.index(min(far))
            before = far[j - 1] if j > 0 else math.inf
            after = far[j + 1] if j + 1 < len(far) else math.inf
            return j - 1 if before < after else j

        hazards = [("black key", gap_of(along(k))) for k in objects(level["root"], "key_black.prefab.json")]
        for prefab, kind in [("star.prefab.json", "star"), ("rotating_obstacle.prefab.json", "obstacle"),
                             ("energy_drain.prefab.json", "drain")]:
            hazards += [(kind, gap_near(o["position"])) for o in objects(level["root"], prefab)]
        kinds = {kind for kind, _ in hazards}
        check(kinds == {"black key", "star", "obstacle", "drain"}, f"the level holds {sorted(kinds)}")
        for kind, gap in hazards:
            check(gap in phrase_ends, f"a {kind} in the gap after note {gap}, inside a phrase")
        valid = tools("level", "validate", str(out))
        check(valid.returncode == 0, f"the rhythm level does not validate: {valid.stdout}{valid.stderr}")

        # The bot plays it as the game's first level, and wins.
        assets = root / "assets"
        shutil.copytree(ASSETS, assets)
        shutil.copy(out, assets / "levels/level_01.prefab.json")
        played = subprocess.run([GAME, "--headless", "--autoplay", "--levels", "1", "--seed", "3",
                                 "--assets", str(assets), "--data-dir", str(root / "play")],
                                capture_output=True, text=True, timeout=600)
        result = json.loads(played.stdout.splitlines()[0]) if played.stdout else {}
        check(result.get("result") == "win", f"the bot does not win the rhythm level: {played.stdout!r}")
    else:
        check(False, "no rhythm level written")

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
