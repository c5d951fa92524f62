#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace game {

// What a generated standard level is made of. Every choice the generator makes at random comes
// from `seed`, so the same settings always give the same level.
struct LevelRecipe {
  std::string name = "Level";
  std::uint32_t seed = 1;
  int keys = 200;              // keys before the bonus run
  float keySpacing = 1.0f;     // world units from key to key
  float curviness = 0.5f;      // 0 = straight, 1 = winding
  float slope = 0.0f;          // largest rise or fall per path segment, world units
  // How far, in degrees either side, the path may turn from the direction it sets out in. A
  // heading left to wander turns round sooner or later and a long level then runs back across
  // its own keys; within 60 degrees every segment still gains ground.
  float maxHeading = 60.0f;
  float blackDensity = 0.12f;  // share of black (wrong) keys
  int stars = 4;
  int obstacles = 2;
  int drains = 1;
  int resets = 1;              // multiplier-reset keys on the way
  int bonusLength = 20;        // keys of the bonus run before the finish
  int colorSchemeIndex = 0;
  bool randomColorScheme = false;
  float startEnergy = 0.5f;
  // The tune the white keys play, in the melody text form (LevelSong); empty: kDefaultMelody.
  std::string melody = {};

  // Twinkle, Twinkle, Little Star: the tune of a level given none.
  static constexpr const char* kDefaultMelody =
      "@112 C4/4 C4/4 G4/4 G4/4 | A4/4 A4/4 G4/2 | F4/4 F4/4 E4/4 E4/4 | D4/4 D4/4 C4/2";
};

// What a generated bonus level is made of: a keyboard in front of a fixed camera and a melody.
struct BonusRecipe {
  std::string name = "Bonus";
  std::uint32_t seed = 1;
  int notes = 26;
  float startInterval = 0.95f;  // seconds between the first notes
  float endInterval = 0.5f;     // and between the last: the tempo rises
  float blackShare = 0.15f;     // share of the melody on black keys
  int colorSchemeIndex = 0;
  float startEnergy = 0.5f;
  // A tune for the lit keys, in the melody text form: one lit key per sounding note, on the key
  // of its pitch (the keyboard spans C4 to B4; a note outside is moved by octaves into it).
  // When set it replaces the seeded melody, and `notes` and `blackShare` go unused.
  std::string tune{};
};

// Lays out a standard level as a template file: a curved path, keys along it with black-key
// patterns, stars, spinning obstacles and energy drains where the character walks, a bonus run
// of rising multipliers and the finish mark at the path's end.
nlohmann::ordered_json GenerateLevel(const LevelRecipe& recipe);

struct SongLayout;

// A level made to a song's rhythm, and what went into it.
struct SongLevel {
  nlohmann::ordered_json level;
  int phrases = 0;
  int blackKeys = 0, stars = 0, obstacles = 0, drains = 0;
};

// A standard level whose white keys follow a song: one per note, each `layout.gaps` from the
// one before, so that the walk presses them in the song's rhythm. Black keys, stars, obstacles
// and drains (up to the recipe's counts; blackDensity is a share of the notes) go only into
// the gaps after the layout's phrase ends with room for them. The recipe's keySpacing is the
// bonus run's, and its `keys` is not used.
SongLevel GenerateSongLevel(const LevelRecipe& recipe, const SongLayout& layout);

// A bonus level: seven white keys with black keys between, each naming its note (a chromatic
// octave from C4), the camera's place and the melody.
nlohmann::ordered_json GenerateBonusLevel(const BonusRecipe& recipe);

// The recipe of each shipped level, by its file name stem ("level_01", "bonus_01"); false when
// unknown.
bool ShippedRecipe(const std::string& stem, LevelRecipe& recipe);
bool ShippedBonusRecipe(const std::string& stem, BonusRecipe& recipe);

}  // namespace game
