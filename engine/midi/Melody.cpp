/*
 * Converts melodies between a whitespace-separated text form and a tempo with a list of notes.
 * ParseMelody walks the text once and hands the part of a note token before the slash to ReadPitch
 * and the rest to ReadLength. Both answer with a problem text, empty on success; the first problem
 * ends the parse and drops the notes read so far. WriteMelody goes the other way, placing bar
 * lines from the summed beats because a Melody stores none.
 */
#include "engine/midi/Melody.h"

#include <charconv>
#include <cmath>

namespace engine::midi {

namespace {

constexpr int kMaxDenominator = 64;
constexpr double kMinTempo = 1.0;
constexpr double kMaxTempo = 1000.0;
constexpr const char* kSharpNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                         "F#", "G",  "G#", "A",  "A#", "B"};

// The number must fill the whole text: "4x" fails, though `value` has already become 4 by then. A
// minus sign is read, a plus sign is not.
bool ReadInt(std::string_view text, int& value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// Reads "E4", "C#5", "Bb-1" or "R". Returns an empty string when it reads, else what is wrong.
std::string ReadPitch(std::string_view text, int& pitch) {
  if (text == "R") {
    pitch = MelodyNote::kRest;
    return {};
  }
  if (text.empty()) return "no note name";
  // Indexed from A, but octaves start at C, so A and B hold the highest values: A4 is (4 + 1) * 12
  // + 9 = 69.
  static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  char letter = text[0];
  if (letter < 'A' || letter > 'G') return "unknown note name '" + std::string(1, letter) + "'";
  int semitone = kSemitone[letter - 'A'];
  text.remove_prefix(1);
  if (!text.empty() && (text[0] == '#' || text[0] == 'b')) {
    // May step outside 0..11, which crosses the octave: Cb4 is 60 - 1 = 59, the same pitch as B3.
    semitone += text[0] == '#' ? 1 : -1;
    text.remove_prefix(1);
  }
  int octave = 0;
  if (!ReadInt(text, octave)) return "no octave after the note name (C4 is middle C)";
  int value = (octave + 1) * 12 + semitone;
  if (value < 0 || value > 127) return "pitch out of the MIDI range C-1..G9";
  pitch = value;
  return {};
}

// Reads "4", "2." or "8..". Returns an empty string when it reads, else what is wrong.
std::string ReadLength(std::string_view text, int& denominator, int& dots) {
  dots = 0;
  while (!text.empty() && text.back() == '.') {
    ++dots;
    text.remove_suffix(1);
  }
  if (dots > 2) return "more than two dots";
  // Any whole number in range will do, not just powers of two: "/3" is a third of a whole note.
  if (!ReadInt(text, denominator) || denominator < 1 || denominator > kMaxDenominator)
    return "length is not a whole number from 1 to 64 after '/'";
  return {};
}

// to_chars without a precision writes the shortest digits that read back as the same double, so
// the tempo survives a round trip.
std::string TempoText(double tempo) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, tempo);
  return std::string(buffer, ec == std::errc() ? end : buffer);
}

}  // namespace

double MelodyNote::Beats() const {
  double beats = 4.0 / denominator;
  if (dots >= 1) beats *= 1.5;
  // Takes the first dot's factor back out before applying 1.75: "/2.." goes 2, 3, 2, 3.5.
  if (dots >= 2) beats = beats / 1.5 * 1.75;
  return beats;
}

std::string NoteName(int pitch) {
  if (pitch < 0) return "R";
  return std::string(kSharpNames[pitch % 12]) + std::to_string(pitch / 12 - 1);
}

std::string ParseNoteName(std::string_view name, int& pitch) {
  // Caught here because ReadPitch would accept it as a rest.
  if (name == "R") return "a rest is not a note";
  int read = 0;
  std::string problem = ReadPitch(name, read);
  if (problem.empty()) pitch = read;
  return problem;
}

MelodyParse ParseMelody(std::string_view text) {
  Melody melody;
  int tokenNumber = 0;
  std::size_t i = 0;
  auto fail = [&](std::size_t column, std::string_view token, const std::string& problem) {
    return MelodyParse{std::nullopt, "melody token " + std::to_string(tokenNumber) + " at column " +
                                         std::to_string(column + 1) + " ('" + std::string(token) +
                                         "'): " + problem};
  };
  while (i < text.size()) {
    if (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r') {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t' && text[i] != '\n' &&
           text[i] != '\r')
      ++i;
    std::string_view token = text.substr(start, i - start);
    ++tokenNumber;
    // Bar lines count as tokens in error positions, but are not checked against the beats.
    if (token == "|") continue;
    if (token[0] == '@') {
      if (!melody.notes.empty()) return fail(start, token, "a tempo goes before the first note");
      double tempo = 0;
      std::string_view digits = token.substr(1);
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), tempo);
      // Written as a negated range test so that NaN, which from_chars can read, is refused too.
      if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
          !(tempo >= kMinTempo && tempo <= kMaxTempo))
        return fail(start, token, "tempo is not a number of quarter notes a minute from 1 to 1000");
      melody.tempo = tempo;
      continue;
    }
    std::size_t slash = token.find('/');
    if (slash == std::string_view::npos)
      return fail(start, token, "no length (write E4/4 for a quarter)");
    MelodyNote note;
    if (std::string problem = ReadPitch(token.substr(0, slash), note.pitch); !problem.empty())
      return fail(start, token, problem);
    if (std::string problem = ReadLength(token.substr(slash + 1), note.denominator, note.dots);
        !problem.empty())
      return fail(start, token, problem);
    melody.notes.push_back(note);
  }
  return MelodyParse{std::move(melody), {}};
}

std::string WriteMelody(const Melody& melody) {
  std::string text;
  if (melody.tempo != Melody::kDefaultTempo) text = "@" + TempoText(melody.tempo);
  double beats = 0;
  for (std::size_t n = 0; n < melody.notes.size(); ++n) {
    const MelodyNote& note = melody.notes[n];
    if (!text.empty()) text += ' ';
    text += NoteName(note.pitch);
    text += '/';
    text += std::to_string(note.denominator);
    text.append(static_cast<std::size_t>(note.dots), '.');
    beats += note.Beats();
    // The tolerance absorbs rounding from lengths such as "/3". A note held across a bar gets no
    // line there: 3 beats plus 2 make 5.
    bool onBar = std::abs(beats / 4.0 - std::round(beats / 4.0)) < 1e-9;
    if (onBar && n + 1 < melody.notes.size()) text += " |";
  }
  return text;
}

}  // namespace engine::midi
