// pianopath: the game. Windowed play comes with the renderer; until then every run is headless:
// the same game at a fixed frame time, with no window.

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "engine/input/ScriptedInput.h"
#include "engine/platform/Log.h"
#include "game/GameApp.h"
#include "game/app/PlaySession.h"
#include "game/autoplay/AutoplayBot.h"

namespace {

std::filesystem::path DefaultAssetsFolder(const char* argv0) {
  std::filesystem::path built = PIANOPATH_DEFAULT_ASSETS;
  std::error_code error;
  if (std::filesystem::is_directory(built, error)) return built;
  // An installed copy keeps its assets beside the executable's folder.
  return std::filesystem::weakly_canonical(std::filesystem::path(argv0), error).parent_path() /
         ".." / "assets";
}

// "1080x1920" → {1080, 1920}; nothing for anything else.
std::optional<engine::Screen> ParseResolution(const std::string& text) {
  int width = 0, height = 0;
  char x = 0, rest = 0;
  if (std::sscanf(text.c_str(), "%d%c%d%c", &width, &x, &height, &rest) != 3 || (x != 'x' && x != 'X'))
    return std::nullopt;
  if (width < 16 || height < 16 || width > 16384 || height > 16384) return std::nullopt;
  return engine::Screen{width, height};
}

// An empty value ("--data-dir ''") is a mistake, never a request for the default: for the data
// folder the default is the player's own progress.
const CLI::Validator NON_EMPTY(
    [](std::string& value) { return value.empty() ? std::string("expected a value, got an empty one") : std::string(); },
    "NOT EMPTY");

// Ten minutes of play for each level asked for: a level that takes longer is stuck.
constexpr long FRAMES_PER_LEVEL_LIMIT = 60L * 60 * 10;

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Pianopath: walk the path of piano keys."};
  bool headless = false;
  bool verbose = false;
  int frames = -1;
  int levels = -1;
  std::string dataDir, assetsDir, inputFile, resolution = "1080x1920", autoplay;
  std::optional<std::uint32_t> seed;
  cli.add_flag("--headless", headless, "run without a window at a fixed frame time of 1/60 s");
  cli.add_option("--frames", frames, "run this many frames, then exit")->check(NON_EMPTY);
  cli.add_option("--levels", levels, "play until this many levels have ended (wins and deaths), then exit")
      ->check(NON_EMPTY);
  cli.add_option("--data-dir", dataDir,
                 "folder for the save file and analytics (default $XDG_DATA_HOME/pianopath)")
      ->check(NON_EMPTY);
  cli.add_option("--assets", assetsDir, "the game's assets folder")->check(NON_EMPTY);
  cli.add_option("--seed", seed, "seed of the random generator, for a repeatable run")->check(NON_EMPTY);
  cli.add_option("--autoplay", autoplay, "let the bot play: smart (the default) or random")
      ->expected(0, 1)
      ->default_str("smart");
  cli.add_option("--input", inputFile, "play a scripted input timeline (JSON, see the README)")->check(NON_EMPTY);
  cli.add_option("--resolution", resolution, "screen size WxH in pixels (default 1080x1920)")->check(NON_EMPTY);
  cli.add_flag("--verbose", verbose, "also print the game's info lines on stderr");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }
  auto fail = [](const std::string& message) {
    std::fprintf(stderr, "pianopath: %s\n", message.c_str());
    return 2;
  };
  if (cli.count("--frames") && frames < 0) return fail("--frames: expected 0 or more frames");
  if (cli.count("--levels") && levels < 1) return fail("--levels: expected 1 or more levels");
  std::optional<engine::Screen> screen = ParseResolution(resolution);
  if (!screen) return fail("--resolution: expected WIDTHxHEIGHT in pixels, like 1080x1920; got \"" + resolution + "\"");
  bool autoplayOn = cli.count("--autoplay") > 0;
  if (autoplayOn && autoplay.empty()) autoplay = "smart";
  if (autoplayOn && autoplay != "smart" && autoplay != "random") {
    return fail("--autoplay: expected smart or random; got \"" + autoplay + "\"");
  }

  engine::Log::SetMinimumLevel(verbose ? engine::LogLevel::Info : engine::LogLevel::Warning);
  if (!headless) {
    engine::Log::Warning("the window and renderer are not part of this build yet: running headless");
  }

  game::GameAppOptions options;
  options.assetsFolder =
      assetsDir.empty() ? DefaultAssetsFolder(argv[0]) : std::filesystem::path(assetsDir);
  if (!dataDir.empty()) options.dataFolder = dataDir;
  options.seed = seed;

  game::GameApp app(options);
  app.world().screen = *screen;
  if (!inputFile.empty()) {
    std::string error;
    std::shared_ptr<engine::ScriptedInput> script = engine::ScriptedInput::FromFile(inputFile, error);
    if (!script) return fail("--input: " + error);
    app.world().input.AddSource(script);
  }
  if (autoplayOn) {
    auto kind = autoplay == "random" ? game::AutoplayBot::Kind::Random : game::AutoplayBot::Kind::Smart;
    app.world().input.AddSource(std::make_shared<game::AutoplayBot>(kind, seed.value_or(1)));
  }
  if (!app.Boot()) {
    std::fprintf(stderr, "pianopath: the game could not start from the assets in %s\n",
                 options.assetsFolder.string().c_str());
    return 1;
  }

  // Without --frames or --levels a headless run plays ten seconds; with --levels, --frames
  // is a safety limit (default: ten minutes of play per level).
  long frameLimit = frames >= 0 ? frames : levels > 0 ? FRAMES_PER_LEVEL_LIMIT * levels : 600;
  game::PlaySession session(app.world());
  for (long frame = 0; frame < frameLimit; ++frame) {
    app.Step();
    if (std::optional<game::LevelEnd> end = session.AfterFrame()) {
      std::cout << end->ToJson() << std::endl;
      if (levels > 0 && session.levelEnds() >= levels) return 0;
    }
  }
  if (levels > 0) {
    return fail("stopped after " + std::to_string(frameLimit) + " frames with " +
                std::to_string(session.levelEnds()) + " of " + std::to_string(levels) + " levels ended");
  }
  return 0;
}
