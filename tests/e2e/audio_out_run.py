#!/usr/bin/env python3
"""Headless runs that record their sound with --audio-out: the game plays as it does without it,
the file is the same on every run, the first white key's note starts in the block of the frame
that pressed it at the pitch of the level's first melody note, the sound switch off (the save's
AudioOn) records silence, and a missing SoundFont or an unwritable file is told once while the
game plays on. On a bonus level the first lit key's press sounds the first note of its tune in
the block of its frame, a wrong key sounds its own note, and the switch off is silent."""

import json
import math
import struct
import subprocess
import sys
import tempfile
import wave
from pathlib import Path

GAME = sys.argv[1]
FAILURES = []
FRAME = 800  # samples of one 1/60 s game frame at 48 kHz
SOUNDFONTS = [Path("/usr/share/sounds/sf2") / n for n in ("FluidR3_GM.sf2", "TimGM6mb.sf2")]
FIRST_NOTE_HZ = 329.63  # E4, the first note of Level 01's tune
BONUS_FIRST_HZ = 261.63  # C4, the first note of Bonus 01's tune (Twinkle, Twinkle)
MIDDLE_KEY_HZ = 349.23  # F4, the bonus keyboard's middle key, under the screen's centre


def check(condition, message):
    if not condition:
        FAILURES.append(message)


def run(data, *extra, frames=None, bot=True):
    args = [GAME, "--headless", "--seed", "11", "--data-dir", str(data)] + (["--autoplay"] if bot else [])
    args += ["--frames", str(frames)] if frames is not None else ["--levels", "1"]
    return subprocess.run(args + list(extra), capture_output=True, text=True, timeout=600)


def blocks(path):
    """The WAV's frames of 800 stereo samples, each as a list of its mono samples."""
    with wave.open(str(path)) as w:
        check((w.getframerate(), w.getnchannels(), w.getsampwidth()) == (48000, 2, 2),
              f"{path.name}: {w.getframerate()} Hz, {w.getnchannels()} channels, {w.getsampwidth()} bytes")
        raw = w.readframes(w.getnframes())
    samples = struct.unpack(f"<{len(raw) // 2}h", raw)
    mono = [(samples[i] + samples[i + 1]) / 2 for i in range(0, len(samples), 2)]
    return [mono[i:i + FRAME] for i in range(0, len(mono), FRAME)]


def first_sounding(frames):
    return next((k for k, b in enumerate(frames) if any(b)), None)


def semitones_from(frames, onset, hz_wanted):
    hz = pitch_hz([s for b in frames[onset + 2:onset + 10] for s in b])
    return hz, 12 * math.log2(hz / hz_wanted)


def bonus_folder(path, audio_on=True):
    """A data folder whose next level is the first bonus level."""
    path.mkdir()
    (path / "savesData.json").write_text(
        json.dumps({"Standard_Levels_Completed_After_Bonus": 3, "AudioOn": audio_on}))
    return path


def pitch_hz(samples):
    """The strongest period between 100 and 700 Hz, by autocorrelation."""
    best, best_lag = -math.inf, 0
    for lag in range(48000 // 700, 48000 // 100):
        score = sum(samples[i] * samples[i + lag] for i in range(0, len(samples) - lag, 2))
        if score > best:
            best, best_lag = score, lag
    return 48000 / best_lag


with tempfile.TemporaryDirectory() as tmp:
    root = Path(tmp)
    plain = run(root / "plain")
    check(plain.returncode == 0, f"plain run: exit {plain.returncode}: {plain.stderr[-500:]}")

    wavs = []
    for k in range(2):
        wav = root / f"run{k}.wav"
        recorded = run(root / f"rec{k}", "--audio-out", str(wav))
        check(recorded.returncode == 0, f"recorded run: exit {recorded.returncode}: {recorded.stderr[-500:]}")
        check(recorded.stdout == plain.stdout, f"recording changes the game: {recorded.stdout} vs {plain.stdout}")
        check(recorded.stderr == plain.stderr, f"recording adds lines: {recorded.stderr!r}")
        wavs.append(wav)
    check(wavs[0].read_bytes() == wavs[1].read_bytes(), "two runs write different files")

    frames = blocks(wavs[0])
    seconds = json.loads(plain.stdout.splitlines()[-1])["seconds"]
    check(abs(len(frames) / 60 - seconds) < 0.5, f"{len(frames)} blocks for a level of {seconds} s")
    onset = first_sounding(frames)
    if not any(p.exists() for p in SOUNDFONTS):
        print("SKIP (pitch and onset): no SoundFont in /usr/share/sounds/sf2")
    elif onset is None:
        check(False, "the recording is silent")
    else:
        # Cut off at the frame whose press sounded: its block is the last one and has the note;
        # one frame earlier, nothing sounds yet.
        upto = root / "upto.wav"
        run(root / "upto", "--audio-out", str(upto), frames=onset + 1)
        short = blocks(upto)
        check(len(short) == onset + 1 and any(short[-1]), f"the note is not in the block of frame {onset}")
        before = root / "before.wav"
        run(root / "before", "--audio-out", str(before), frames=onset)
        check(first_sounding(blocks(before)) is None, f"sound before frame {onset}")
        hz = pitch_hz([s for b in frames[onset + 2:onset + 10] for s in b])
        semitones = 12 * math.log2(hz / FIRST_NOTE_HZ)
        print(f"first note at frame {onset}: {hz:.1f} Hz ({semitones:+.2f} semitones from E4)")
        check(abs(semitones) <= 1, f"the first note sounds at {hz:.1f} Hz, {semitones:+.2f} semitones from E4")

    # The sound switch off, as the launch screen's button saves it.
    data = root / "muted"
    data.mkdir()
    (data / "savesData.json").write_text(json.dumps({"AudioOn": False}))
    muted_wav = root / "muted.wav"
    muted = run(data, "--audio-out", str(muted_wav))
    check(muted.returncode == 0, f"muted run: exit {muted.returncode}: {muted.stderr[-500:]}")
    check(first_sounding(blocks(muted_wav)) is None, "the switch off still records sound")

    cases = [
        ("a missing SoundFont", ["--soundfont", str(root / "none.sf2")], "none.sf2", root / "nosf.wav"),
        ("an unwritable file", [], "nowhere", root / "nowhere" / "x.wav"),
    ]
    for name, extra, named, wav in cases:
        result = run(root / name.replace(" ", "_"), "--audio-out", str(wav), *extra)
        check(result.returncode == 0, f"{name}: exit {result.returncode}: {result.stderr[-500:]}")
        check(result.stdout == plain.stdout, f"{name}: the game changes: {result.stdout}")
        extra_lines = [l for l in result.stderr.splitlines() if l not in plain.stderr.splitlines()]
        check(len(extra_lines) == 1 and named in extra_lines[0], f"{name}: told as {extra_lines}")
        if wav.exists():
            check(first_sounding(blocks(wav)) is None, f"{name}: not silent")

    # The launch screen's sound button (top right, 1080x1920): its tap flips and saves the
    # switch and is its own: the level does not start, where a tap beside it does.
    def tap(at, times):
        events = []
        for k in range(times):
            events += [{"time": 0.5 + k, "pointer": "down", "x": at[0], "y": at[1]},
                       {"time": 0.55 + k, "pointer": "up"}]
        script = root / "taps.json"
        script.write_text(json.dumps({"events": events}))
        folder = root / f"tap-{at[0]}-{times}"
        played = subprocess.run([GAME, "--headless", "--input", str(script), "--frames", "3000",
                                 "--data-dir", str(folder)], capture_output=True, text=True, timeout=600)
        saved = json.loads((folder / "savesData.json").read_text())
        return played.stdout.strip(), saved["AudioOn"]

    for name, at, times, started, audio_on in [
        ("the sound button once", (910, 1700), 1, False, False),
        ("the sound button twice", (910, 1700), 2, False, True),
        ("beside it", (540, 900), 1, True, True),
    ]:
        lines, saved_on = tap(at, times)
        check(bool(lines) == started, f"{name}: the level {'did not start' if started else 'started'}: {lines!r}")
        check(saved_on == audio_on, f"{name}: AudioOn saved as {saved_on}")

    # A bonus level. The bot presses each lit key: the first press sounds the tune's first note
    # in the block of its frame. A tap on the middle key while the first (C4) is lit is a
    # mistake and sounds F4, the middle key's own note. The switch off records silence.
    if any(p.exists() for p in SOUNDFONTS):
        bonus_wav = root / "bonus.wav"
        played = run(bonus_folder(root / "bonus"), "--audio-out", str(bonus_wav))
        check('"type":"Bonus"' in played.stdout, f"not a bonus level: {played.stdout!r}")
        bonus = blocks(bonus_wav)
        onset = first_sounding(bonus)
        if onset is None:
            check(False, "the bonus level is silent")
        else:
            hz, off = semitones_from(bonus, onset, BONUS_FIRST_HZ)
            print(f"first bonus key at frame {onset}: {hz:.1f} Hz ({off:+.2f} semitones from C4)")
            check(abs(off) <= 1, f"the first lit key sounds at {hz:.1f} Hz, {off:+.2f} semitones from C4")
            upto = root / "bonus_upto.wav"
            run(bonus_folder(root / "bonus_upto"), "--audio-out", str(upto), frames=onset + 1)
            check(any(blocks(upto)[-1]), f"the first key's note is not in the block of frame {onset}")
            before = root / "bonus_before.wav"
            run(bonus_folder(root / "bonus_before"), "--audio-out", str(before), frames=onset)
            check(first_sounding(blocks(before)) is None, f"bonus level: sound before frame {onset}")

        # The start tap, then one on the middle key 0.3 s after the first key (C4) lit.
        script = root / "wrong.json"
        script.write_text(json.dumps({"events": [
            {"time": 0.5, "pointer": "down", "x": 540, "y": 900}, {"time": 0.55, "pointer": "up"},
            {"time": 1.8, "pointer": "down", "x": 540, "y": 900}, {"time": 1.85, "pointer": "up"}]}))
        wrong_wav = root / "wrong.wav"
        run(bonus_folder(root / "wrong"), "--input", str(script), "--audio-out", str(wrong_wav),
            frames=180, bot=False)
        wrong = blocks(wrong_wav)
        onset = first_sounding(wrong)
        check(onset == 107, f"the wrong key sounds from frame {onset}, not the frame of its tap (107)")
        if onset is not None:
            hz, off = semitones_from(wrong, onset, MIDDLE_KEY_HZ)
            check(abs(off) <= 1, f"the wrong key sounds at {hz:.1f} Hz, {off:+.2f} semitones from F4")

        muted_bonus = root / "bonus_muted.wav"
        run(bonus_folder(root / "bonus_muted", audio_on=False), "--audio-out", str(muted_bonus))
        check(first_sounding(blocks(muted_bonus)) is None, "the switch off still sounds the bonus keys")

    # A SoundFont given to a headless run without a file to record to: told, not ignored.
    told = run(root / "sf_headless", "--soundfont", str(SOUNDFONTS[-1]), frames=5)
    told_lines = [l for l in told.stderr.splitlines() if "--soundfont" in l]
    check(told.returncode == 0 and len(told_lines) == 1 and "--audio-out" in told_lines[0],
          f"--soundfont without --audio-out: {told.returncode} {told.stderr!r}")

    refused = subprocess.run([GAME, "--headless", "--jobs", "2", "--audio-out", str(root / "j.wav")],
                             capture_output=True, text=True, timeout=60)
    check(refused.returncode == 2 and "--audio-out" in refused.stderr and "--jobs" in refused.stderr,
          f"--audio-out with --jobs: {refused.returncode} {refused.stderr!r}")

for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
