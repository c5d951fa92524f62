// pianopath-tools: level generation and validation, and the editor set-up tools, for the
// game's designers and riggers.
//
//   pianopath-tools level generate --shipped                 regenerate every shipped level
//   pianopath-tools level generate --name "Level 06" --seed 9 --keys 260 -o levels/level_06.prefab.json
//   pianopath-tools level generate --bonus --name "Bonus 03" --seed 4 --notes 26 -o levels/bonus_03.prefab.json
//   pianopath-tools level validate assets/levels/*.prefab.json
//   pianopath-tools ragdoll-copy assets/prefabs/player.prefab.json --ragdoll Hand --empty-mesh "Hand Rig"
//   pianopath-tools convert-joints assets/prefabs/player.prefab.json Hand
//   pianopath-tools pose-copy rig.prefab.json --preview Preview --target Hand
//   pianopath-tools edge-position piece.prefab.json Pivot --vertical Down --horizontal Right
//   pianopath-tools center-pivot meshes/piece.mesh.json

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "EditorCommands.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/BuildSettings.h"
#include "engine/assets/Prefab.h"
#include "engine/core/Layers.h"
#include "engine/midi/Melody.h"
#include "engine/midi/MidiFile.h"
#include "engine/platform/Log.h"
#include "engine/platform/Storage.h"
#include "game/GameTypes.h"
#include "game/levelgen/LevelGenerator.h"
#include "game/levelgen/LevelValidator.h"
#include "game/levelgen/SongLayout.h"
#include "game/progression/GameplaySettings.h"

namespace {

namespace fs = std::filesystem;

fs::path DefaultAssetsFolder() { return PIANOPATH_DEFAULT_ASSETS; }

// Every number a designer types goes through this rather than CLI::Range, which lets "nan"
// through (no comparison with it is true) and would write a level of nulls.
template <class T>
CLI::Validator Within(T min, T max) {
  std::ostringstream shown;
  shown << min << " to " << max;
  const std::string bounds = shown.str();
  const std::string kind = std::is_integral_v<T> ? "a whole number" : "a number";
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        T value{};
        if (!CLI::detail::lexical_cast(text, value) || !std::isfinite(static_cast<double>(value)) ||
            value < min || value > max) {
          return "expected " + kind + " from " + bounds + ", got \"" + text + "\"";
        }
        return {};
      },
      "in [" + bounds + "]");
}

// The name goes into the level file, which is UTF-8 JSON, and onto one line of the level list.
CLI::Validator LevelName() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (text.empty()) return "expected a name, got an empty text";
        for (char c : text) {
          if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return "expected one line of text, got a control character";
          }
        }
        // The writer's own strict check, asked before anything is generated.
        try {
          (void)nlohmann::ordered_json(text).dump();
        } catch (const nlohmann::ordered_json::type_error&) {
          return "expected UTF-8 text, got bytes that are not";
        }
        return {};
      },
      "");
}

bool WriteJson(const fs::path& file, const nlohmann::ordered_json& json) {
  std::error_code error;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), error);
  if (!engine::Storage::WriteWholeFile(file, json.dump(1) + "\n")) {
    std::fprintf(stderr, "pianopath-tools: could not write %s\n", file.string().c_str());
    return false;
  }
  std::printf("wrote %s\n", file.string().c_str());
  return true;
}

const char* SHIPPED[] = {"level_01", "level_02", "level_03", "level_04", "level_05",
                         "random_01", "random_02", "random_03", "bonus_01", "bonus_02"};

int GenerateShipped(const fs::path& assets) {
  bool ok = true;
  for (const char* stem : SHIPPED) {
    game::LevelRecipe recipe;
    game::BonusRecipe bonus;
    fs::path file = assets / "levels" / (std::string(stem) + ".prefab.json");
    if (game::ShippedRecipe(stem, recipe)) {
      ok = WriteJson(file, game::GenerateLevel(recipe)) && ok;
    } else if (game::ShippedBonusRecipe(stem, bonus)) {
      ok = WriteJson(file, game::GenerateBonusLevel(bonus)) && ok;
    }
  }
  return ok ? 0 : 1;
}

// A level file as the assets see it: by its path inside the assets folder, or read from
// elsewhere under a name of its own (its references still point into the assets folder).
engine::Prefab* LoadLevel(engine::AssetDatabase& db, const fs::path& assets, const fs::path& file,
                          std::string& shownAs) {
  std::error_code error;
  fs::path absolute = fs::weakly_canonical(file, error);
  fs::path root = fs::weakly_canonical(assets, error);
  fs::path relative = absolute.lexically_relative(root);
  if (!relative.empty() && *relative.begin() != "..") {
    shownAs = relative.generic_string();
    return db.Load<engine::Prefab>(shownAs);
  }
  shownAs = file.string();
  engine::Storage::ReadResult read = engine::Storage::ReadWholeFile(file);
  if (!read.bytes) {
    shownAs += " (" + read.error + ")";
    return nullptr;
  }
  return dynamic_cast<engine::Prefab*>(db.LoadFromText("external/" + file.filename().string(), *read.bytes));
}

int Validate(const fs::path& assets, const std::vector<std::string>& files) {
  game::RegisterGameTypes();
  engine::AssetDatabase db(assets);
  engine::LogCapture capture(false);
  if (auto* build = db.Load<engine::BuildSettings>(engine::BuildSettings::ASSET_PATH)) {
    engine::Layers::SetNames(build->layers);
  }
  auto* settings = db.Load<game::GameplaySettings>("settings/gameplay.asset.json");
  int problems = 0;
  auto report = [&](const std::string& file, const std::string& message) {
    std::printf("%s: %s\n", file.c_str(), message.c_str());
    ++problems;
  };
  if (!settings) report("settings/gameplay.asset.json", "the gameplay settings could not be loaded");
  // The settings bring in every shipped level and template: their problems come first, each
  // under its own file.
  auto reportLoadErrors = [&] {
    for (const engine::AssetError& error : db.errors()) {
      report(error.file, error.jsonPath.empty() ? error.message : error.jsonPath + ": " + error.message);
    }
    db.ClearErrors();
  };
  reportLoadErrors();
  for (const std::string& file : files) {
    std::string shown;
    engine::Prefab* level = LoadLevel(db, assets, file, shown);
    reportLoadErrors();
    if (!level || !level->root()) {
      report(shown, "not a level template that can be loaded");
      continue;
    }
    if (!settings) continue;
    for (const std::string& problem : game::ValidateLevel(*level->root(), *settings)) report(shown, problem);
  }
  if (problems == 0) std::printf("%zu level(s) valid\n", files.size());
  return problems == 0 ? 0 : 1;
}

// The character's walking speed in the game's settings under `assets`, in units a second; the
// settings' own default when they do not load or say no usable speed.
float WalkingSpeed(const fs::path& assets) {
  const float fallback = game::GameplaySettings{}.mainPlayerMovingSpeed;
  game::RegisterGameTypes();
  engine::AssetDatabase db(assets);
  const auto* settings = db.Load<game::GameplaySettings>("settings/gameplay.asset.json");
  if (!settings) return fallback;
  const float speed = settings->mainPlayerMovingSpeed;
  return std::isfinite(speed) && speed > 0 ? speed : fallback;
}

// A level whose white keys play a MIDI file's melody, one key per note: the top voice of a track
// written down in the melody form, each key as far from the one before as the walk goes between
// the two notes' onsets, so that walking at the game's speed keeps the song's rhythm. Black
// keys, stars, obstacles and drains go between phrases only. Nothing is written when the file
// does not read or has no melody.
int LevelFromMidi(const std::string& song, int track, std::uint32_t seed, const fs::path& out,
                  const fs::path& assets) {
  auto fail = [](const std::string& message) {
    std::fprintf(stderr, "pianopath-tools: level from-midi: %s\n", message.c_str());
    return 1;
  };
  engine::midi::MidiRead read = engine::midi::ReadMidiFile(song);
  if (!read.file) return fail(read.error);
  const std::string name = fs::path(song).filename().string();
  engine::midi::MelodyExtract extract = engine::midi::ExtractMelody(*read.file, name, track);
  if (!extract.line) return fail(extract.error);
  const std::vector<engine::midi::MelodyLineNote>& notes = extract.line->notes;
  if (notes.size() < 2) return fail(name + ": a melody of " + std::to_string(notes.size()) + " note is too short for a level");

  std::vector<game::SongNote> timing;
  timing.reserve(notes.size());
  for (const engine::midi::MelodyLineNote& note : notes) timing.push_back({note.startSeconds, note.lengthSeconds});
  const float walkSpeed = WalkingSpeed(assets);
  const game::SongLayout layout = game::LayOutSong(timing, walkSpeed);

  game::LevelRecipe recipe;
  recipe.name = fs::path(song).stem().string();
  if (recipe.name.empty()) recipe.name = "Song";
  recipe.seed = seed;
  recipe.blackDensity = 0.08f;
  // The bonus run's keys, at the song's middle distance between keys, within the generator's
  // range of spacings.
  std::vector<float> gaps = layout.gaps;
  std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2), gaps.end());
  recipe.keySpacing = std::clamp(gaps[gaps.size() / 2], 0.5f, 3.0f);
  recipe.stars = std::clamp(static_cast<int>(notes.size() / 50) + 1, 1, 10);
  recipe.obstacles = std::clamp(static_cast<int>(notes.size() / 80), 0, 6);
  recipe.drains = std::clamp(static_cast<int>(notes.size() / 120), 0, 4);
  recipe.resets = 0;
  recipe.melody = engine::midi::WriteMelody(engine::midi::WriteDown(*extract.line, *read.file));
  const game::SongLevel made = game::GenerateSongLevel(recipe, layout);
  if (!WriteJson(out, made.level)) return 1;
  std::printf("%s: %zu notes from track %d in %d phrases, walked at %.1f units a second; between phrases "
              "%d black keys, %d stars, %d obstacles, %d drains\n",
              out.string().c_str(), notes.size(), extract.line->track, made.phrases,
              static_cast<double>(walkSpeed), made.blackKeys, made.stars, made.obstacles, made.drains);
  if (layout.lengthened > 0) {
    std::printf("%d gaps between notes were shorter than a key (%.1f units) and were widened to it\n",
                layout.lengthened, static_cast<double>(game::SongLayout::MIN_GAP));
  }
  if (layout.shortened > 0) {
    std::printf("%d gaps between notes were longer than %.1f units of walk and were cut to it\n",
                layout.shortened, static_cast<double>(game::SongLayout::MAX_GAP));
  }
  return 0;
}

int Run(int argc, char** argv) {
  CLI::App cli{"Pianopath's tools for level designers and riggers."};
  cli.require_subcommand(1);
  std::string assetsDir = DefaultAssetsFolder().string();
  cli.add_option("--assets", assetsDir, "the game's assets folder");

  CLI::App* level = cli.add_subcommand("level", "make and check level templates");
  level->require_subcommand(1);

  CLI::App* generate = level->add_subcommand("generate", "write a level template (seeded: the same options give the same level)");
  bool shipped = false, bonus = false;
  std::string output;
  game::LevelRecipe recipe;
  game::BonusRecipe bonusRecipe;
  generate->add_flag("--shipped", shipped, "regenerate every shipped level under <assets>/levels");
  generate->add_flag("--bonus", bonus, "a bonus level (keyboard and melody) instead of a path");
  generate->add_option("-o,--out", output, "the template file to write");
  generate->add_option("--name", recipe.name, "the level's name")->check(LevelName());
  generate->add_option("--seed", recipe.seed, "seed of every random choice")
      ->check(Within<std::uint32_t>(0, std::numeric_limits<std::uint32_t>::max()));
  // Far past what suits play: levels of that size measure how the game scales.
  generate->add_option("--keys", recipe.keys, "keys before the bonus run (150 to 400 suit a level)")
      ->check(Within(10, 100000));
  generate->add_option("--spacing", recipe.keySpacing, "world units between keys")->check(Within(0.5f, 3.0f));
  generate->add_option("--curviness", recipe.curviness, "0 = straight, 1 = winding")->check(Within(0.0f, 1.5f));
  generate->add_option("--slope", recipe.slope, "largest rise or fall between anchors")->check(Within(0.0f, 5.0f));
  generate->add_option("--black-density", recipe.blackDensity, "share of black keys")->check(Within(0.0f, 0.5f));
  generate->add_option("--stars", recipe.stars, "stars")->check(Within(0, 50));
  generate->add_option("--obstacles", recipe.obstacles, "spinning obstacles")->check(Within(0, 50));
  generate->add_option("--drains", recipe.drains, "energy drains")->check(Within(0, 50));
  generate->add_option("--resets", recipe.resets, "multiplier-reset keys")->check(Within(0, 50));
  generate->add_option("--bonus-length", recipe.bonusLength, "keys of the bonus run")->check(Within(1, 100));
  generate->add_option("--colour", recipe.colorSchemeIndex, "colour preset index")->check(Within(0, 99));
  generate->add_flag("--random-colour", recipe.randomColorScheme, "a random colour preset");
  generate->add_option("--melody", recipe.melody,
                       "the tune its white keys play, in the melody text form (default: Twinkle, Twinkle); "
                       "with --bonus, the tune the lit keys follow (default: a seeded melody)");
  generate->add_option("--notes", bonusRecipe.notes, "bonus level: notes of the melody")->check(Within(4, 200));

  CLI::App* fromMidi = level->add_subcommand(
      "from-midi", "write a level whose white keys play a MIDI file's melody, one key per note");
  std::string midiSong, midiOut;
  int midiTrack = engine::midi::kBusiestTrack;
  std::uint32_t midiSeed = 1;
  fromMidi->add_option("song", midiSong, "a Standard MIDI File (format 0 or 1)")->required();
  fromMidi->add_option("--track", midiTrack, "the track of the melody, from 0 (default: the one with the most notes)")
      ->check(Within(0, 65535));
  fromMidi->add_option("--seed", midiSeed, "seed of the layout's random choices")
      ->check(Within<std::uint32_t>(0, std::numeric_limits<std::uint32_t>::max()));
  fromMidi->add_option("-o,--out", midiOut, "the template file to write")->required();

  CLI::App* validate = level->add_subcommand("validate", "check level templates; non-zero exit with one line per problem");
  std::vector<std::string> files;
  validate->add_option("files", files, "level template files")->required();

  tools::EditorCommands editor;
  editor.Add(cli, assetsDir);

  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help goes out as CLI11 writes it; a mistake is one line naming the option.
    if (e.get_exit_code() == 0) return cli.exit(e);
    std::fprintf(stderr, "pianopath-tools: %s\n", e.what());
    return e.get_exit_code();
  }
  if (int code = editor.RunParsed(); code >= 0) return code;
  fs::path assets = assetsDir;
  if (fromMidi->parsed()) return LevelFromMidi(midiSong, midiTrack, midiSeed, midiOut, assets);
  if (generate->parsed()) {
    if (shipped) return GenerateShipped(assets);
    if (output.empty()) {
      std::fprintf(stderr, "pianopath-tools: level generate needs -o FILE (or --shipped)\n");
      return 2;
    }
    if (!recipe.melody.empty()) {
      if (engine::midi::MelodyParse read = engine::midi::ParseMelody(recipe.melody); !read.melody) {
        std::fprintf(stderr, "pianopath-tools: --melody: %s\n", read.error.c_str());
        return 2;
      }
    }
    if (bonus) {
      bonusRecipe.tune = recipe.melody;
      bonusRecipe.name = recipe.name;
      bonusRecipe.seed = recipe.seed;
      bonusRecipe.colorSchemeIndex = recipe.colorSchemeIndex;
      return WriteJson(output, game::GenerateBonusLevel(bonusRecipe)) ? 0 : 1;
    }
    return WriteJson(output, game::GenerateLevel(recipe)) ? 0 : 1;
  }
  return Validate(assets, files);
}

}  // namespace

int main(int argc, char** argv) {
  // Whatever a command meets (a full disk, memory running out) ends it with a message.
  try {
    return Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "pianopath-tools: %s\n", e.what());
    return 1;
  }
}
