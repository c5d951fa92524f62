#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/midi/Melody.h"

namespace engine::midi {

// A note of a Standard MIDI File, its times in ticks, seconds (the tempo map applied) and
// beats (quarter notes).
struct MidiNote {
  int track = 0;  // from 0, in file order
  int channel = 0;
  int pitch = 0;
  int velocity = 0;
  std::uint32_t startTick = 0;
  std::uint32_t endTick = 0;
  double startSeconds = 0;
  double endSeconds = 0;
  double startBeats = 0;
  double endBeats = 0;
};

struct MidiTempo {
  std::uint32_t tick = 0;
  std::uint32_t microsecondsPerQuarter = 500000;  // 120 quarter notes a minute
};

struct MidiFile {
  int format = 0;
  int ticksPerQuarter = 0;
  int trackCount = 0;
  std::vector<MidiTempo> tempos;     // sorted by tick, the first at tick 0
  std::vector<double> tempoSeconds;  // the time at which each of `tempos` starts
  std::vector<MidiNote> notes;       // sorted by start tick, then track, then pitch
  std::vector<int> notesPerTrack;

  // The tempo map applied: a binary search, as a file may change its tempo very often.
  double SecondsAt(std::uint32_t tick) const;
  // The tempo in force at a tick, in microseconds a quarter note.
  std::uint32_t TempoAt(std::uint32_t tick) const;
};

struct MidiRead {
  std::optional<MidiFile> file;
  std::string error;  // names the file and the problem; empty when file is set
};

// Limits that keep a hostile or broken file from taking the process's memory.
inline constexpr std::size_t kMaxMidiFileBytes = 16u << 20;
inline constexpr std::size_t kMaxMidiNotes = 200000;

// Reads formats 0 and 1 (format 2 is refused): tracks, running status, meta events (tempo
// changes, end of track), sysex skipped, a note on of velocity 0 as a note off. `name` is
// the file name the errors give.
MidiRead ParseMidi(std::span<const std::uint8_t> bytes, std::string_view name);
MidiRead ReadMidiFile(const std::string& path);

// One line of melody: the top voice of a track.
struct MelodyLineNote {
  int pitch = 0;
  int velocity = 0;
  double startSeconds = 0;
  double lengthSeconds = 0;
  double startBeats = 0;
  double lengthBeats = 0;
};

struct MelodyLine {
  int track = 0;
  std::vector<MelodyLineNote> notes;
};

struct MelodyExtract {
  std::optional<MelodyLine> line;
  std::string error;
};

inline constexpr std::size_t kMaxMelodyNotes = 10000;
inline constexpr int kBusiestTrack = -1;

// The highest sounding note at each onset of one track (kBusiestTrack: the track with the most
// notes, the first of them on a tie). A note that a higher note still sounding covers is left
// out; each note is cut where the next melody note starts, so the line never overlaps itself.
MelodyExtract ExtractMelody(const MidiFile& file, std::string_view name, int track = kBusiestTrack,
                            std::size_t maxNotes = kMaxMelodyNotes);

// The line as a written melody, for a level file: onsets and ends snapped to a 24th of a beat
// (sixteenths and eighth-note triplets are exact), gaps written as rests, each note's length
// the nearest one the text form has, the tempo the file's first (within 1 to 1000 a minute).
// No ties: a note keeps one
// written length.
Melody WriteDown(const MelodyLine& line, const MidiFile& file);

}  // namespace engine::midi
