/*
 * Turns the bytes of a Standard MIDI File into sorted, timed notes, picks one melodic line from a
 * track and writes it as note and rest lengths. ReadMidiFile hands a file's bytes to ParseMidi,
 * which walks the chunks with a bounds-checked Reader and builds the tempo map that SecondsAt and
 * TempoAt search. The map has to be sorted and summed before the notes get their seconds.
 * ExtractMelody relies on the note order ParseMidi leaves, and WriteDown takes the line it
 * returns.
 */
#include "engine/midi/MidiFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace engine::midi {

namespace {

// A big-endian cursor. Reads check for room first and return false when there is too little; the
// fixed-size ones then leave the position as it was.
class Reader {
 public:
  Reader(std::span<const std::uint8_t> bytes, std::size_t offset) : bytes_(bytes), at_(offset) {}

  bool AtEnd() const { return at_ >= bytes_.size(); }
  std::size_t Offset() const { return at_; }
  // A subtraction, because at_ + n could overflow for a huge n. It needs at_ never to pass the
  // end, which the moves below keep and the caller must respect in the starting offset.
  bool Has(std::size_t n) const { return bytes_.size() - at_ >= n; }

  bool Byte(std::uint8_t& value) {
    if (!Has(1)) return false;
    value = bytes_[at_++];
    return true;
  }
  bool Peek(std::uint8_t& value) const {
    if (!Has(1)) return false;
    value = bytes_[at_];
    return true;
  }
  bool U16(std::uint32_t& value) {
    if (!Has(2)) return false;
    value = (std::uint32_t{bytes_[at_]} << 8) | bytes_[at_ + 1];
    at_ += 2;
    return true;
  }
  bool U32(std::uint32_t& value) {
    if (!Has(4)) return false;
    value = (std::uint32_t{bytes_[at_]} << 24) | (std::uint32_t{bytes_[at_ + 1]} << 16) |
            (std::uint32_t{bytes_[at_ + 2]} << 8) | bytes_[at_ + 3];
    at_ += 4;
    return true;
  }
  // A variable-length quantity: at most four bytes of seven bits.
  bool Vlq(std::uint32_t& value) {
    // A set high bit says another byte follows: 0x81 0x48 gives (1 << 7) | 0x48 = 200. A fourth
    // byte with that bit still set fails, so the largest result is 0x0FFFFFFF.
    value = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint8_t b = 0;
      if (!Byte(b)) return false;
      value = (value << 7) | (b & 0x7Fu);
      if (!(b & 0x80u)) return true;
    }
    return false;
  }
  bool Skip(std::size_t n) {
    if (!Has(n)) return false;
    at_ += n;
    return true;
  }
  // Compares without moving, so callers skip the four bytes themselves.
  bool Tag(const char (&tag)[5]) const {
    return Has(4) && std::equal(tag, tag + 4, bytes_.begin() + static_cast<std::ptrdiff_t>(at_));
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_;
};

struct Sounding {
  int channel;
  int pitch;
  int velocity;
  std::uint32_t tick;
};

std::string Problem(std::string_view name, const std::string& what) {
  return std::string(name) + ": " + what;
}

}  // namespace

namespace {
// The last tempo change at or before `tick`, or none.
std::size_t TempoIndex(const std::vector<MidiTempo>& tempos, std::uint32_t tick) {
  // The index of the first later change is also the number of changes at or before the tick. With
  // changes at 0, 480 and 960, tick 480 gives 2, and the change in force is at index 1. Needs
  // `tempos` sorted.
  auto after =
      std::upper_bound(tempos.begin(), tempos.end(), tick,
                       [](std::uint32_t t, const MidiTempo& change) { return t < change.tick; });
  return static_cast<std::size_t>(after - tempos.begin());  // one past it
}
}  // namespace

double MidiFile::SecondsAt(std::uint32_t tick) const {
  std::size_t past = TempoIndex(tempos, tick);
  if (past == 0 || tempoSeconds.size() != tempos.size())
    return double(tick) * 500000.0 / (1e6 * ticksPerQuarter);
  const MidiTempo& change = tempos[past - 1];
  return tempoSeconds[past - 1] +
         double(tick - change.tick) * change.microsecondsPerQuarter / (1e6 * ticksPerQuarter);
}

std::uint32_t MidiFile::TempoAt(std::uint32_t tick) const {
  std::size_t past = TempoIndex(tempos, tick);
  return past == 0 ? 500000u : tempos[past - 1].microsecondsPerQuarter;
}

MidiRead ParseMidi(std::span<const std::uint8_t> bytes, std::string_view name) {
  auto fail = [&](const std::string& what) { return MidiRead{std::nullopt, Problem(name, what)}; };
  Reader header(bytes, 0);
  if (!header.Tag("MThd")) return fail("not a MIDI file (it does not begin with an MThd header)");
  header.Skip(4);
  std::uint32_t headerLength = 0, format = 0, tracks = 0, division = 0;
  // The length is tested before the subtraction, which would otherwise wrap to a huge skip. A
  // header longer than 6 bytes is accepted and its extra bytes passed over.
  if (!header.U32(headerLength) || headerLength < 6 || !header.U16(format) || !header.U16(tracks) ||
      !header.U16(division) || !header.Skip(headerLength - 6))
    return fail("truncated in the header chunk");
  if (format == 2) return fail("format 2 (independent sequences) is not supported");
  if (format > 2) return fail("unknown format " + std::to_string(format));
  if (division & 0x8000u)
    return fail("SMPTE time division is not supported (only ticks per quarter note)");
  if (division == 0) return fail("a time division of 0 ticks per quarter note");
  if (tracks == 0) return fail("no tracks");

  MidiFile file;
  file.format = static_cast<int>(format);
  file.ticksPerQuarter = static_cast<int>(division);
  std::size_t at = header.Offset();
  std::vector<Sounding> sounding;
  std::uint32_t track = 0;
  // Counts track chunks alone. Each pass moves `at` on by at least the 8 bytes of a chunk header,
  // so the loop ends even on a file full of unknown chunks.
  while (track < tracks) {
    Reader chunk(bytes, at);
    std::uint32_t length = 0;
    bool isTrack = chunk.Tag("MTrk");
    if (!chunk.Skip(4) || !chunk.U32(length))
      return fail("truncated: " + std::to_string(tracks) + " tracks announced, " +
                  std::to_string(track) + " found");
    if (!chunk.Has(length))
      return fail("truncated: track " + std::to_string(track) + " runs past the end of the file");
    at = chunk.Offset() + length;
    if (!isTrack) continue;  // an unknown chunk is skipped, as the format asks

    // The span stops at this chunk's end, so no event can read into the next track. It still
    // begins at byte 0 of the file, so offsets in the messages are file positions.
    Reader events(bytes.first(at), chunk.Offset());
    file.notesPerTrack.push_back(0);
    sounding.clear();
    std::uint32_t tick = 0;
    std::uint8_t running = 0;
    bool ended = false;
    // A release that matches no sounding note is ignored and counts as success; false means the
    // note limit is reached.
    auto endNote = [&](int channel, int pitch, std::uint32_t endTick) {
      // The earliest still sounding note of that channel and pitch ends.
      auto found = std::find_if(sounding.begin(), sounding.end(), [&](const Sounding& s) {
        return s.channel == channel && s.pitch == pitch;
      });
      if (found == sounding.end()) return true;
      if (file.notes.size() >= kMaxMidiNotes) return false;
      MidiNote note;
      note.track = static_cast<int>(track);
      note.channel = found->channel;
      note.pitch = found->pitch;
      note.velocity = found->velocity;
      note.startTick = found->tick;
      note.endTick = endTick;
      file.notes.push_back(note);
      ++file.notesPerTrack.back();
      sounding.erase(found);
      return true;
    };
    const std::string where = "track " + std::to_string(track);
    while (!ended) {
      std::uint32_t delta = 0;
      if (!events.Vlq(delta))
        return fail("truncated: " + where + " ends without an end-of-track event");
      // Comparing with the remaining range keeps the sum below from wrapping back to early ticks.
      if (delta > 0x0FFFFFFFu || tick > 0xFFFFFFFFu - delta)
        return fail(where + ": times past the largest tick");
      tick += delta;
      std::uint8_t status = 0;
      if (!events.Peek(status)) return fail("truncated: " + where + " ends after a delta time");
      // A high bit marks a status byte, which is consumed. Otherwise the byte stays unread,
      // because under running status it is already the first data byte of the event.
      if (status & 0x80u) {
        events.Skip(1);
      } else if (running) {
        status = running;
      } else {
        return fail(where + ": a data byte with no status before it (byte " +
                    std::to_string(events.Offset()) + ")");
      }
      if (status == 0xFF) {
        running = 0;
        std::uint8_t type = 0;
        std::uint32_t size = 0;
        // Has(size) covers the whole payload, so the three tempo bytes and the Skip below cannot
        // fail.
        if (!events.Byte(type) || !events.Vlq(size) || !events.Has(size))
          return fail("truncated: a meta event of " + where + " runs past its track");
        if (type == 0x2F) {
          ended = true;
        } else if (type == 0x51 && size == 3) {
          std::uint8_t a = 0, b = 0, c = 0;
          events.Byte(a), events.Byte(b), events.Byte(c);
          std::uint32_t tempo = (std::uint32_t{a} << 16) | (std::uint32_t{b} << 8) | c;
          if (tempo == 0) return fail(where + ": a tempo of 0 microseconds a quarter note");
          // Tempo changes from all tracks share one list, since each applies to the whole file; it
          // is sorted once the tracks are read.
          file.tempos.push_back({tick, tempo});
          continue;
        }
        events.Skip(size);
      } else if (status == 0xF0 || status == 0xF7) {
        running = 0;
        std::uint32_t size = 0;
        if (!events.Vlq(size) || !events.Skip(size))
          return fail("truncated: a sysex event of " + where + " runs past its track");
      } else if (status >= 0xF1) {
        return fail(where + ": unexpected system message " + std::to_string(status) + " in a file");
      } else {
        running = status;
        int kind = status >> 4;
        int channel = status & 0x0F;
        std::uint8_t data1 = 0, data2 = 0;
        // Program change and channel pressure carry one data byte, the other channel messages two.
        bool two = kind != 0xC && kind != 0xD;
        if (!events.Byte(data1) || (two && !events.Byte(data2)))
          return fail("truncated: a channel event of " + where + " runs past its track");
        if ((data1 | data2) & 0x80u)
          return fail(where + ": a status byte where a data byte belongs (byte " +
                      std::to_string(events.Offset()) + ")");
        bool on = kind == 0x9 && data2 > 0;
        bool off = kind == 0x8 || (kind == 0x9 && data2 == 0);
        if (on || off) {
          // A note struck again while it sounds ends the earlier one first.
          if (!endNote(channel, data1, tick))
            return fail("more than " + std::to_string(kMaxMidiNotes) + " notes");
        }
        if (on) {
          // Ending the same channel and pitch first leaves at most one entry for each pair, hence
          // 128 pitches times 16 channels.
          if (sounding.size() >= 128 * 16) return fail(where + ": too many notes sounding at once");
          sounding.push_back({channel, data1, data2, tick});
        }
      }
      if (!ended && events.AtEnd())
        return fail("truncated: " + where + " ends without an end-of-track event");
    }
    // Notes never released end at the track's last tick. Each call removes the front entry, so the
    // loop finishes.
    while (!sounding.empty()) {
      if (!endNote(sounding.front().channel, sounding.front().pitch, tick))
        return fail("more than " + std::to_string(kMaxMidiNotes) + " notes");
    }
    ++track;
  }
  file.trackCount = static_cast<int>(track);

  // Stable, so that of several changes at one tick the last one read stays last, which is the one
  // TempoIndex picks.
  std::stable_sort(file.tempos.begin(), file.tempos.end(),
                   [](const MidiTempo& a, const MidiTempo& b) { return a.tick < b.tick; });
  // Guarantees a change at tick 0: the default tempo fills the stretch before the first one in the
  // file.
  if (file.tempos.empty() || file.tempos.front().tick != 0)
    file.tempos.insert(file.tempos.begin(), MidiTempo{});
  file.tempoSeconds.resize(file.tempos.size());
  for (std::size_t i = 1; i < file.tempos.size(); ++i) {
    const MidiTempo& before = file.tempos[i - 1];
    file.tempoSeconds[i] = file.tempoSeconds[i - 1] + double(file.tempos[i].tick - before.tick) *
                                                          before.microsecondsPerQuarter /
                                                          (1e6 * file.ticksPerQuarter);
  }
  // Notes were added in the order they ended. ExtractMelody needs this order to find the notes of
  // one onset side by side.
  std::sort(file.notes.begin(), file.notes.end(), [](const MidiNote& a, const MidiNote& b) {
    if (a.startTick != b.startTick) return a.startTick < b.startTick;
    if (a.track != b.track) return a.track < b.track;
    return a.pitch < b.pitch;
  });
  double perQuarter = file.ticksPerQuarter;
  for (MidiNote& note : file.notes) {
    note.startSeconds = file.SecondsAt(note.startTick);
    note.endSeconds = file.SecondsAt(note.endTick);
    note.startBeats = note.startTick / perQuarter;
    note.endBeats = note.endTick / perQuarter;
  }
  return MidiRead{std::move(file), {}};
}

MidiRead ReadMidiFile(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec))
    return MidiRead{std::nullopt, Problem(path, "is not a file")};
  std::ifstream in(path, std::ios::binary);
  if (!in) return MidiRead{std::nullopt, Problem(path, "cannot be opened")};
  // The size is checked before the buffer is allocated, so an oversized file costs no memory.
  // tellg gives -1 on failure.
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0) return MidiRead{std::nullopt, Problem(path, "cannot be read")};
  if (static_cast<std::uint64_t>(size) > kMaxMidiFileBytes)
    return MidiRead{std::nullopt, Problem(path, "larger than 16 MiB, too large for a MIDI file")};
  in.seekg(0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
    return MidiRead{std::nullopt, Problem(path, "cannot be read")};
  return ParseMidi(bytes, path);
}

// Takes the track's notes one onset at a time, keeps the top one unless a higher note still covers
// it, then trims each kept note at the next one's start.
MelodyExtract ExtractMelody(const MidiFile& file, std::string_view name, int track,
                            std::size_t maxNotes) {
  auto fail = [&](const std::string& what) {
    return MelodyExtract{std::nullopt, Problem(name, what)};
  };
  if (track == kBusiestTrack) {
    auto busiest = std::max_element(file.notesPerTrack.begin(), file.notesPerTrack.end());
    if (busiest == file.notesPerTrack.end() || *busiest == 0) return fail("no track has notes");
    track = static_cast<int>(busiest - file.notesPerTrack.begin());
  }
  if (track < 0 || track >= file.trackCount)
    return fail("no track " + std::to_string(track) + " (the file has " +
                std::to_string(file.trackCount) + ", numbered from 0)");
  if (file.notesPerTrack[static_cast<std::size_t>(track)] == 0)
    return fail("track " + std::to_string(track) + " has no notes");

  MelodyLine line;
  line.track = track;
  // Notes come sorted by start tick, then pitch: the last of an onset is its highest.
  std::uint32_t coveredUntil = 0;  // the end of the highest note sounding so far
  int coveringPitch = -1;
  const MidiNote* previous = nullptr;
  std::vector<const MidiNote*> chosen;
  for (std::size_t i = 0; i < file.notes.size(); ++i) {
    const MidiNote& note = file.notes[i];
    if (note.track != track) continue;
    // Gathers the notes that start together, so that an onset yields at most one melody note. `i`
    // then jumps to the last of the group.
    std::size_t next = i + 1;
    while (next < file.notes.size() && file.notes[next].track == track &&
           file.notes[next].startTick == note.startTick)
      ++next;
    const MidiNote* top = &note;
    for (std::size_t j = i; j < next; ++j)
      if (file.notes[j].track == track && file.notes[j].pitch >= top->pitch) top = &file.notes[j];
    i = next - 1;
    // With 72 held from 0 to 960, a 60 at 480 is dropped and a 76 at 480 is kept. The cover
    // follows the latest kept note alone, so an earlier, lower note that lasts longer no longer
    // counts.
    if (previous && coveredUntil > top->startTick && coveringPitch > top->pitch) continue;
    if (chosen.size() >= maxNotes)
      return fail("the melody of track " + std::to_string(track) + " has more than " +
                  std::to_string(maxNotes) + " notes");
    chosen.push_back(top);
    previous = top;
    coveredUntil = top->endTick;
    coveringPitch = top->pitch;
  }
  line.notes.reserve(chosen.size());
  for (std::size_t n = 0; n < chosen.size(); ++n) {
    const MidiNote& note = *chosen[n];
    std::uint32_t end = note.endTick;
    // Kept onsets strictly increase, so the cut never falls before the note's own start. At 480
    // ticks a quarter, a note from 0 to 960 followed by one at 480 becomes 1 beat long.
    if (n + 1 < chosen.size()) end = std::min(end, chosen[n + 1]->startTick);
    MelodyLineNote out;
    out.pitch = note.pitch;
    out.velocity = note.velocity;
    out.startSeconds = note.startSeconds;
    out.lengthSeconds = file.SecondsAt(end) - note.startSeconds;
    out.startBeats = note.startBeats;
    out.lengthBeats = double(end - note.startTick) / file.ticksPerQuarter;
    line.notes.push_back(out);
  }
  return MelodyExtract{std::move(line), {}};
}

namespace {

// Written lengths in 24ths of a beat, longest first.
struct Written {
  int units;
  int denominator;
  int dots;
};

const std::vector<Written>& WrittenLengths() {
  static const std::vector<Written> lengths = [] {
    std::vector<Written> all;
    for (int denominator : {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48}) {
      for (int dots = 0; dots <= 2; ++dots) {
        MelodyNote note{MelodyNote::kRest, denominator, dots};
        double units = note.Beats() * 24.0;
        if (units != std::floor(units)) continue;
        if (dots > 0 && (denominator % 3) == 0) continue;  // no dotted triplets
        all.push_back({static_cast<int>(units), denominator, dots});
      }
    }
    // WriteDown takes the first rest that fits and treats the last entry as the shortest, so this
    // order matters. Among equal lengths the smaller denominator stays ahead.
    std::stable_sort(all.begin(), all.end(),
                     [](const Written& a, const Written& b) { return a.units > b.units; });
    return all;
  }();
  return lengths;
}

// The strict comparison keeps the earlier entry on a tie, so a length halfway between two written
// ones takes the longer.
const Written& Nearest(int units) {
  const Written* best = &WrittenLengths().front();
  for (const Written& w : WrittenLengths())
    if (std::abs(w.units - units) < std::abs(best->units - units)) best = &w;
  return *best;
}

}  // namespace

Melody WriteDown(const MelodyLine& line, const MidiFile& file) {
  Melody melody;
  // Within the tempos the text form reads back.
  double tempo = std::clamp(60e6 / file.TempoAt(0), 1.0, 1000.0);
  // Two decimals: 700000 microseconds a quarter is 85.714... a minute and is written as 85.71.
  melody.tempo = std::round(tempo * 100.0) / 100.0;
  long long written = 0;  // 24ths of a beat written so far
  for (const MelodyLineNote& note : line.notes) {
    long long start = std::llround(note.startBeats * 24.0);
    long long end = std::max(std::llround((note.startBeats + note.lengthBeats) * 24.0), start + 1);
    // A gap becomes rests, the longest first; one shorter than the shortest rest is dropped.
    while (start - written >= WrittenLengths().back().units) {
      // The loop condition ensures that at least the shortest length fits, so `rest` is set before
      // it is used.
      const Written* rest = nullptr;
      for (const Written& w : WrittenLengths())
        if (w.units <= start - written) {
          rest = &w;
          break;
        }
      melody.notes.push_back({MelodyNote::kRest, rest->denominator, rest->dots});
      written += rest->units;
    }
    // Rounding may have carried the previous note past this onset; the note then starts where that
    // one stopped and loses the overlap from its length.
    long long from = std::max(start, written);
    // Bounded before it narrows to int. The lower bound of 1 covers a note whose end the previous
    // one has already passed.
    const Written& length =
        Nearest(static_cast<int>(std::min<long long>(std::max<long long>(end - from, 1), 1 << 20)));
    melody.notes.push_back({note.pitch, length.denominator, length.dots});
    written = from + length.units;
  }
  return melody;
}

}  // namespace engine::midi
