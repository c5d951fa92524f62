// pianopath: the game. Windowed play comes with the renderer; until then every run is headless:
// the same game at a fixed frame time, with no window.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "engine/platform/Log.h"
#include "game/GameApp.h"

namespace {

std::filesystem::path DefaultAssetsFolder(const char* argv0) {
  std::filesystem::path built = PIANOPATH_DEFAULT_ASSETS;
  std::error_code error;
  if (std::filesystem::is_directory(built, error)) return built;
  // An installed copy keeps its assets beside the executable's folder.
  std::filesystem::path beside =
      std::filesystem::weakly_canonical(std::filesystem::path(argv0), error).parent_path() / ".." /
      "assets";
  return beside;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Pianopath: walk the path of piano keys."};
  bool headless = false;
  int frames = -1;
  std::string dataDir;
  std::string assetsDir;
  std::optional<std::uint32_t> seed;
  cli.add_flag("--headless", headless, "run without a window at a fixed frame time");
  cli.add_option("--frames", frames, "run this many frames, then exit (default 600 headless)");
  cli.add_option("--data-dir", dataDir,
                 "folder for the save file and analytics (default $XDG_DATA_HOME/pianopath)");
  cli.add_option("--assets", assetsDir, "the game's assets folder");
  cli.add_option("--seed", seed, "seed of the random generator, for a repeatable run");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }
  if (cli.count("--frames") && frames < 0) {
    std::fprintf(stderr, "--frames: expected a number of frames, 0 or more; got %d\n", frames);
    return 2;
  }

  if (!headless) {
    engine::Log::Info("the window and renderer are not part of this build yet: running headless");
  }

  game::GameAppOptions options;
  options.assetsFolder =
      assetsDir.empty() ? DefaultAssetsFolder(argv[0]) : std::filesystem::path(assetsDir);
  if (!dataDir.empty()) options.dataFolder = dataDir;
  options.seed = seed;

  game::GameApp app(options);
  if (!app.Boot()) {
    std::fprintf(stderr, "pianopath: the game could not start from the assets in %s\n",
                 options.assetsFolder.string().c_str());
    return 1;
  }
  app.RunFrames(frames >= 0 ? frames : 600);
  return 0;
}
