/*
 * Checks the path from MIDI bytes to a written melody. Smf, At and Tempo build files in memory,
 * ParseMidi turns them into notes with a tempo map, ExtractMelody picks a single line out of one
 * track, and WriteDown with WriteMelody turns that line into text. FormatZero and FormatOne are
 * shared inputs, so a changed event there shifts the expected times in several tests. Each stage
 * returns a result or an error that begins with the name passed in, which is why tests assert the
 * result before using it.
 */
#include "engine/midi/MidiFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using engine::midi::ExtractMelody;
using engine::midi::MidiFile;
using engine::midi::ParseMidi;
using testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;

// Builds a Standard MIDI File byte by byte.
class Smf {
 public:
  // The header chunk takes 14 bytes: tag 0-3, length 4-7, format 8-9, track count 10-11 and
  // division 12-13. Tests that patch single bytes rely on these offsets. The track count is
  // written as given and is not checked against the calls to Track.
  Smf(int format, int tracks, int division) {
    Text("MThd");
    U32(6);
    U16(format);
    U16(tracks);
    U16(division);
  }
  // A track chunk of events; the end-of-track meta event is added unless `end` is false.
  Smf& Track(std::initializer_list<Bytes> events, bool end = true) {
    // The body is gathered first because the chunk's length comes before it.
    Bytes body;
    for (const Bytes& e : events) body.insert(body.end(), e.begin(), e.end());
    if (end) body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
    Text("MTrk");
    U32(static_cast<std::uint32_t>(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return *this;
  }
  // Public so that a chain of Track calls can end by taking the finished file.
  Bytes bytes;

 private:
  void Text(const char* t) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(t[i]));
  }
  // MIDI numbers are big-endian, high byte first, unlike those in a WAV file.
  void U16(int v) { bytes.insert(bytes.end(), {std::uint8_t(v >> 8), std::uint8_t(v)}); }
  void U32(std::uint32_t v) {
    bytes.insert(bytes.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8),
                               std::uint8_t(v)});
  }
};

// A delta time as a variable-length quantity, followed by the event's bytes.
Bytes At(std::uint32_t delta, Bytes event) {
  Bytes vlq;
  // The last byte has its top bit clear and those put before it have it set. 480 gives 0x60 for
  // its low seven bits, then 480 >> 7 = 3 gives 0x83, so the result is 0x83 0x60. A delta of 0
  // still yields one byte.
  vlq.push_back(std::uint8_t(delta & 0x7F));
  while (delta >>= 7) vlq.insert(vlq.begin(), std::uint8_t(0x80 | (delta & 0x7F)));
  vlq.insert(vlq.end(), event.begin(), event.end());
  return vlq;
}

// A tempo meta event with its three-byte value: 500000 becomes 07 A1 20, which is 60000000 /
// 500000 = 120 quarters a minute.
Bytes Tempo(std::uint32_t microsecondsPerQuarter) {
  return {0xFF,
          0x51,
          0x03,
          std::uint8_t(microsecondsPerQuarter >> 16),
          std::uint8_t(microsecondsPerQuarter >> 8),
          std::uint8_t(microsecondsPerQuarter)};
}

// Format 0 at 480 ticks a quarter: C4, D4 and E4 a quarter each, the tempo doubling at E4.
// Running status carries note ons and note offs (a note on of velocity 0) between them; a
// sysex message and a meta event break it.
Bytes FormatZero() {
  // Deltas count from the event before, so events at delta 0 share a tick. The sysex length of 5
  // includes the closing F7.
  return Smf(0, 1, 480)
      .Track({At(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}), At(0, Tempo(500000)),
              At(0, {0x90, 60, 100}),                         // C4 on
              At(480, {60, 0}),                               // C4 off, running status
              At(0, {62, 90}),                                // D4 on, running status
              At(480, Tempo(250000)), At(0, {0x80, 62, 64}),  // D4 off
              At(0, {0x90, 64, 80}), At(480, {64, 0})})
      .bytes;
}

// Format 1: a conductor track with the tempo and one bass note, and a track of a chord, an
// inner note under the chord's top and a last note.
Bytes FormatOne() {
  // Each track counts its ticks from 0, so the bass note (1920 ticks, four quarters) sounds
  // alongside the second track. There the chord lasts from 0 to 480, D4 from 240 to 480 and A4
  // from 480 to 960.
  return Smf(1, 2, 480)
      .Track({At(0, Tempo(600000)), At(0, {0x91, 36, 70}), At(1920, {0x81, 36, 0})})
      .Track({At(0, {0x90, 60, 100}), At(0, {64, 100}), At(0, {67, 110}),  // C E G
              At(240, {62, 100}),                                          // D4, under G4
              At(240, {60, 0}), At(0, {64, 0}), At(0, {67, 0}), At(0, {62, 0}), At(0, {69, 120}),
              At(480, {69, 0})})
      .bytes;
}

// Seconds and beats are kept apart because a tempo change alters the first and not the second.
struct NoteSeen {
  int pitch;
  double startSeconds, lengthSeconds, startBeats, lengthBeats;
};

void ExpectLine(const engine::midi::MelodyLine& line, std::initializer_list<NoteSeen> expected) {
  // Guards the indexing below. A failed assertion returns from this helper but not from the
  // calling test.
  ASSERT_EQ(line.notes.size(), expected.size());
  std::size_t i = 0;
  for (const NoteSeen& e : expected) {
    const auto& n = line.notes[i++];
    // The index has already moved on, so the trace counts notes from 1.
    SCOPED_TRACE("note " + std::to_string(i));
    EXPECT_EQ(n.pitch, e.pitch);
    EXPECT_NEAR(n.startSeconds, e.startSeconds, 1e-9);
    EXPECT_NEAR(n.lengthSeconds, e.lengthSeconds, 1e-9);
    EXPECT_NEAR(n.startBeats, e.startBeats, 1e-9);
    EXPECT_NEAR(n.lengthBeats, e.lengthBeats, 1e-9);
  }
}

TEST(MidiFile, FormatZeroWithRunningStatusSysexAndATempoChange) {
  auto read = ParseMidi(FormatZero(), "zero.mid");
  ASSERT_TRUE(read.file) << read.error;
  EXPECT_EQ(read.file->format, 0);
  EXPECT_EQ(read.file->trackCount, 1);
  ASSERT_EQ(read.file->notes.size(), 3u);
  // The velocity comes from the note on; the note off of D4 carries 64.
  EXPECT_EQ(read.file->notes[1].velocity, 90);
  auto melody = ExtractMelody(*read.file, "zero.mid");
  ASSERT_TRUE(melody.line) << melody.error;
  // The second tempo (240 a minute) makes the third quarter last a quarter of a second.
  ExpectLine(*melody.line, {{60, 0.0, 0.5, 0, 1}, {62, 0.5, 0.5, 1, 1}, {64, 1.0, 0.25, 2, 1}});
}

TEST(MidiFile, FormatOneTakesTheTopVoiceOfTheBusiestTrackWithTheConductorsTempo) {
  auto read = ParseMidi(FormatOne(), "one.mid");
  ASSERT_TRUE(read.file) << read.error;
  EXPECT_EQ(read.file->trackCount, 2);
  // The second track has C, E, G, D and A, five against one, so the extraction chooses it when no
  // track is given.
  EXPECT_EQ(read.file->notesPerTrack, (std::vector<int>{1, 5}));
  auto melody = ExtractMelody(*read.file, "one.mid");
  ASSERT_TRUE(melody.line) << melody.error;
  EXPECT_EQ(melody.line->track, 1);
  // G4 tops the chord, D4 sounds under it and is left out; a quarter is 0.6 s.
  ExpectLine(*melody.line, {{67, 0.0, 0.6, 0, 1}, {69, 0.6, 0.6, 1, 1}});

  // An explicit track overrides that choice. Its tempo of 600000 makes four quarters last 4 * 0.6
  // = 2.4 s.
  auto bass = ExtractMelody(*read.file, "one.mid", 0);
  ASSERT_TRUE(bass.line) << bass.error;
  ExpectLine(*bass.line, {{36, 0.0, 2.4, 0, 4}});
}

TEST(MidiFile, AHigherOnsetCutsTheNoteBeforeAndAHeldLowerNoteStaysOut) {
  // E4 from 0 to 2 quarters, C4 held under it from 0 to 4, then G4 at 1 quarter while E4 sounds.
  Bytes bytes = Smf(0, 1, 100)
                    .Track({At(0, {0x90, 60, 100}), At(0, {64, 100}), At(100, {67, 100}),
                            At(100, {64, 0}), At(50, {67, 0}), At(150, {60, 0})})
                    .bytes;
  // Without a tempo event a quarter lasts 0.5 s. G4 runs from tick 100 to 250, so 1.5 quarters or
  // 0.75 s. C4 sounds on until tick 400 but does not enter the line when G4 ends.
  auto read = ParseMidi(bytes, "overlap.mid");
  ASSERT_TRUE(read.file) << read.error;
  auto melody = ExtractMelody(*read.file, "overlap.mid");
  ASSERT_TRUE(melody.line) << melody.error;
  // E4 is cut where G4 starts; C4 starts with E4 and is under it, so it is not in the line.
  ExpectLine(*melody.line, {{64, 0.0, 0.5, 0, 1}, {67, 0.5, 0.75, 1, 1.5}});
}

TEST(MidiFile, TheTempoMapGivesSecondsBetweenItsChanges) {
  // Changes in two tracks, out of order between them, and two at one tick (the later holds).
  Bytes bytes = Smf(1, 2, 480)
                    .Track({At(0, Tempo(400000)), At(0, Tempo(500000)), At(960, Tempo(1000000))})
                    .Track({At(480, Tempo(250000)), At(0, {0x90, 60, 100}), At(1000, {60, 0})})
                    .bytes;
  auto read = ParseMidi(bytes, "map.mid");
  ASSERT_TRUE(read.file) << read.error;
  // Time adds up segment by segment: ticks 0 to 480 take 0.5 s, 480 to 960 take 0.25 s at the
  // faster tempo, and the next 480 take a full second, which gives 1.75 s at tick 1440. A change
  // already applies at its own tick.
  struct Case {
    std::uint32_t tick;
    double seconds;
    std::uint32_t tempo;
  } cases[] = {{0, 0, 500000},
               {240, 0.25, 500000},
               {480, 0.5, 250000},
               {720, 0.625, 250000},
               {960, 0.75, 1000000},
               {1440, 1.75, 1000000},
               {1480, 1.75 + 40 / 480.0 * 1.0, 1000000}};
  for (const Case& c : cases) {
    EXPECT_NEAR(read.file->SecondsAt(c.tick), c.seconds, 1e-12) << "tick " << c.tick;
    EXPECT_EQ(read.file->TempoAt(c.tick), c.tempo) << "tick " << c.tick;
  }
  ASSERT_EQ(read.file->notes.size(), 1u);
  // The note spans a tempo change, so its length is the difference of two mapped times: it starts
  // at tick 480 (0.5 s) and ends at 1480.
  EXPECT_NEAR(read.file->notes[0].endSeconds - read.file->notes[0].startSeconds,
              1.75 + 40 / 480.0 - 0.5, 1e-12);
}

TEST(MidiFile, BadFilesAreRefusedWithTheFileAndTheProblem) {
  Bytes format2 = FormatOne();
  // Low byte of the format field.
  format2[9] = 2;
  Bytes noTracks = Smf(0, 0, 480).bytes;
  // Two data bytes with no status before them, so there is no running status to apply.
  Bytes dataFirst = Smf(0, 1, 480).Track({At(0, {60, 100})}).bytes;
  // The chunk length agrees with the body; what is absent is the end-of-track event.
  Bytes noEnd = Smf(0, 1, 480).Track({At(0, {0x90, 60, 100})}, false).bytes;
  Bytes smpte = FormatZero();
  // High byte of the division. Its top bit marks SMPTE time instead of ticks per quarter.
  smpte[12] = 0xE7;
  // The text case is 14 bytes, as long as a header, so it is the tag and not the size that gives
  // it away.
  struct Case {
    const char* what;
    Bytes bytes;
    const char* message;
  } cases[] = {
      {"text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!'},
       "not a MIDI file"},
      {"empty", Bytes{}, "not a MIDI file"},
      {"format 2", format2, "format 2"},
      {"no tracks", noTracks, "no tracks"},
      {"a data byte first", dataFirst, "no status"},
      {"no end of track", noEnd, "truncated"},
      {"SMPTE", smpte, "SMPTE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto read = ParseMidi(c.bytes, "song.mid");
    EXPECT_FALSE(read.file);
    EXPECT_THAT(read.error, testing::StartsWith("song.mid: "));
    EXPECT_THAT(read.error, HasSubstr(c.message));
  }
}

TEST(MidiFile, EveryTruncationOfAFileIsAnErrorNotACrash) {
  for (const Bytes& whole : {FormatZero(), FormatOne()}) {
    for (std::size_t size = 0; size < whole.size(); ++size) {
      Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
      auto read = ParseMidi(cut, "cut.mid");
      ASSERT_FALSE(read.file) << "cut at " << size;
      EXPECT_THAT(read.error, testing::StartsWith("cut.mid: "));
      // From 14 bytes on the header is whole, so the message must speak of truncation. Shorter
      // cuts are held to the file name prefix alone.
      if (size >= 14) {
        EXPECT_THAT(read.error, HasSubstr("truncated")) << "cut at " << size;
      }
    }
  }
}

TEST(MidiFile, MelodyErrorsNameTheTrack) {
  // Track 0 holds just a tempo, which parses well; the lack of notes becomes an error at
  // extraction.
  Bytes conductorOnly = Smf(1, 2, 480)
                            .Track({At(0, Tempo(500000))})
                            .Track({At(0, {0x90, 60, 1}), At(10, {60, 0})})
                            .bytes;
  auto read = ParseMidi(conductorOnly, "song.mid");
  ASSERT_TRUE(read.file) << read.error;
  EXPECT_EQ(ExtractMelody(*read.file, "song.mid", 0).error, "song.mid: track 0 has no notes");
  EXPECT_THAT(ExtractMelody(*read.file, "song.mid", 5).error, HasSubstr("no track 5"));

  Bytes silent = Smf(0, 1, 480).Track({At(0, Tempo(500000))}).bytes;
  auto none = ParseMidi(silent, "silent.mid");
  ASSERT_TRUE(none.file) << none.error;
  EXPECT_EQ(ExtractMelody(*none.file, "silent.mid").error, "silent.mid: no track has notes");
}

TEST(MidiFile, AMelodyPastTheLimitIsAnError) {
  Bytes events;
  // One more than the limit the error message names.
  constexpr int kNotes = 10001;
  for (int i = 0; i < kNotes; ++i) {
    // Each note starts one tick after the one before it ends, so none overlap and the extraction
    // cannot thin them out.
    Bytes on = At(i == 0 ? 0 : 1, {0x90, 60, 100});
    Bytes off = At(1, {0x80, 60, 0});
    events.insert(events.end(), on.begin(), on.end());
    events.insert(events.end(), off.begin(), off.end());
  }
  // Track simply joins its events, so the whole stream can be passed as a single one.
  Bytes bytes = Smf(0, 1, 480).Track({events}).bytes;
  auto read = ParseMidi(bytes, "long.mid");
  ASSERT_TRUE(read.file) << read.error;
  auto melody = ExtractMelody(*read.file, "long.mid");
  EXPECT_FALSE(melody.line);
  EXPECT_THAT(melody.error, HasSubstr("more than 10000 notes"));
}

TEST(MidiFile, AMissingFileOrAFolderIsNamed) {
  auto read = engine::midi::ReadMidiFile("/no/such/folder/song.mid");
  EXPECT_FALSE(read.file);
  EXPECT_EQ(read.error, "/no/such/folder/song.mid: cannot be opened");
  // Needs a system on which /tmp is a folder.
  EXPECT_EQ(engine::midi::ReadMidiFile("/tmp").error, "/tmp: is not a file");
}

}  // namespace

namespace {

TEST(MidiFile, ALineIsWrittenDownAsAMelody) {
  auto zero = ParseMidi(FormatZero(), "zero.mid");
  ASSERT_TRUE(zero.file) << zero.error;
  // Note values come from beats, not seconds: E4 lasts 0.25 s after the tempo change and is still
  // written as a quarter. The text carries the starting tempo, with 120 left out; the other file
  // gives 60000000 / 600000 = 100.
  EXPECT_EQ(engine::midi::WriteMelody(
                engine::midi::WriteDown(*ExtractMelody(*zero.file, "z").line, *zero.file)),
            "C4/4 D4/4 E4/4");
  auto one = ParseMidi(FormatOne(), "one.mid");
  ASSERT_TRUE(one.file) << one.error;
  EXPECT_EQ(engine::midi::WriteMelody(
                engine::midi::WriteDown(*ExtractMelody(*one.file, "o").line, *one.file)),
            "@100 G4/4 A4/4");

  // The last two numbers of a note are its start and length in beats. A length of 0.45 is written
  // as an eighth, and R/8 fills the time up to beat 1. A twelfth lasts 4 / 12 = 1/3 beat, so the
  // triplet ends at beat 1, and the gap to beat 7 is 6 beats, a dotted whole rest.
  struct Case {
    const char* what;
    std::vector<engine::midi::MelodyLineNote> notes;
    const char* written;
  } cases[] = {
      {"played a little early and short, then a gap",
       {{60, 100, 0, 0, 0.02, 0.45}, {62, 100, 0, 0, 1.0, 1.0}},
       "C4/8 R/8 D4/4"},
      {"a triplet and a dotted quarter after a long gap",
       {{60, 100, 0, 0, 0, 1.0 / 3},
        {62, 100, 0, 0, 1.0 / 3, 1.0 / 3},
        {64, 100, 0, 0, 2.0 / 3, 1.0 / 3},
        {65, 100, 0, 0, 7.0, 1.5}},
       "C4/12 D4/12 E4/12 R/1. F4/4."},
  };
  // Holds no tempo events, so the text gets no '@' part.
  MidiFile noTempo;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::midi::MelodyLine line;
    line.notes = c.notes;
    std::string written = engine::midi::WriteMelody(engine::midi::WriteDown(line, noTempo));
    EXPECT_EQ(written, c.written);
  }
}

}  // namespace
