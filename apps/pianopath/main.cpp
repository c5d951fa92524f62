// pianopath: the game, in a window by default; --headless plays the same game at a fixed frame
// time with no window (tests, tools, the autoplay balancing runs).

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>
#include <fcntl.h>
#include <unistd.h>

#include "GameWindow.h"
#include "SoundOpening.h"
#include "engine/assets/BuildSettings.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSystem.h"
#include "engine/input/ScriptedInput.h"
#include "engine/platform/Log.h"
#include "engine/platform/Storage.h"
#include "engine/render/Camera.h"
#include "engine/window/Screenshot.h"
#include "game/GameApp.h"
#include "game/app/PlaySession.h"
#include "game/autoplay/AutoplayBot.h"

namespace {

bool HoldsAssets(const std::filesystem::path& folder) {
  std::error_code error;
  return std::filesystem::is_regular_file(folder / engine::BuildSettings::ASSET_PATH, error);
}

std::filesystem::path DefaultAssetsFolder(const char* argv0) {
  std::filesystem::path built = PIANOPATH_DEFAULT_ASSETS;
  if (HoldsAssets(built)) return built;
  // An installed copy finds its assets from where the executable is (found through /proc, as
  // a program started from PATH has no folder in argv[0]): bin/../share/pianopath/assets, or
  // ../assets beside an unpacked build.
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) executable = std::filesystem::weakly_canonical(std::filesystem::path(argv0), error);
  const std::filesystem::path folder = executable.parent_path();
  std::filesystem::path shared = folder / ".." / "share" / "pianopath" / "assets";
  if (HoldsAssets(shared)) return shared.lexically_normal();
  return folder / ".." / "assets";
}

// "1080x1920" → {1080, 1920}; nothing for anything else.
std::optional<engine::Screen> ParseResolution(const std::string& text) {
  int width = 0, height = 0;
  char x = 0, rest = 0;
  if (std::sscanf(text.c_str(), "%d%c%d%c", &width, &x, &height, &rest) != 3 ||
      (x != 'x' && x != 'X'))
    return std::nullopt;
  if (width < 16 || height < 16 || width > 16384 || height > 16384) return std::nullopt;
  return engine::Screen{width, height};
}

// An empty value ("--data-dir ''") is a mistake, never a request for the default: for the data
// folder the default is the player's own progress.
const CLI::Validator NON_EMPTY(
    [](std::string& value) {
      return value.empty() ? std::string("expected a value, got an empty one") : std::string();
    },
    "NOT EMPTY");

// Ten minutes of play for each level asked for: a level that takes longer is stuck.
constexpr long FRAMES_PER_LEVEL_LIMIT = 60L * 60 * 10;

// More games at once than this is a typing mistake, not a machine.
constexpr int MAX_JOBS = 64;

int Fail(const std::string& message) {
  std::fprintf(stderr, "pianopath: %s\n", message.c_str());
  return 2;
}

// What every game of the run plays alike.
struct PlaySettings {
  std::filesystem::path assetsFolder;
  engine::Screen screen;  // of a headless run
  std::string audioOut;   // --audio-out: record the game's sound to this WAV file
  std::string soundFont;  // --soundfont: the synthesiser's instruments
  std::string inputFile;
  std::optional<game::AutoplayBot::Kind> autoplay;
  long frameLimit = 0;
  int levels = -1;
  int readyFd = -1;  // told "ready" once a first frame has ended
  // Played in a window, when one opens, for this many frames (frameLimit is then the limit of
  // the headless run it falls back to).
  std::optional<engine::WindowedRunOptions> window;
  long windowedFrameLimit = 0;
};

// Start-up is timed to the end of the first frame, as a player sees it: "ready" on the file
// descriptor the caller gave, then closed, so that a reader also sees the end of the stream. With
// --jobs, the first game to get there tells it.
void TellReady(int fd) {
  static std::atomic<bool> told = false;
  if (fd < 0 || told.exchange(true)) return;
  const char line[] = "ready\n";
  [[maybe_unused]] ssize_t written = ::write(fd, line, sizeof line - 1);
  ::close(fd);
}

// One game of the run: its seed and data folder, and the tag of its result lines (none when it
// plays alone, so that a run without --jobs prints what it always has).
struct Job {
  std::optional<int> tag = {};
  std::optional<std::uint32_t> seed = {};
  std::optional<std::filesystem::path> dataFolder = {};
};

// The games' result lines, each written whole under one lock so that a game on another thread
// never cuts into it.
class ResultLines {
 public:
  void Print(const Job& job, const std::string& json) {
    std::lock_guard guard(lock_);
    if (job.tag) {
      // {"level":...} becomes {"job":k,"level":...}.
      std::cout << "{\"job\":" << *job.tag << ',' << std::string_view(json).substr(1) << std::endl;
    } else {
      std::cout << json << std::endl;
    }
  }

 private:
  std::mutex lock_;
};

// A game that has played to its end leaves nothing unwritten: its save and analytics files
// are written whole as it goes, and its result lines are flushed as they are printed. So the
// exit of the process can hand its world, templates and physics back to the system all at
// once, instead of object by object (a tenth of a short run). Sanitizer builds take each game
// down, so that their leak check still sees whatever the game itself loses.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool TEAR_DOWN_GAMES = true;
#else
constexpr bool TEAR_DOWN_GAMES = false;
#endif

// Plays one game on the calling thread, which keeps it to the end; the exit status it earns.
int Play(const PlaySettings& settings, const Job& job, ResultLines& results) {
  auto fail = [&](const std::string& message) {
    return Fail(job.tag ? "job " + std::to_string(*job.tag) + ": " + message : message);
  };
  game::GameAppOptions options;
  options.assetsFolder = settings.assetsFolder;
  options.dataFolder = job.dataFolder;
  options.seed = job.seed;

  auto owned = std::make_unique<game::GameApp>(options);
  struct LeftToTheExit {
    std::unique_ptr<game::GameApp>& app;
    ~LeftToTheExit() {
      if (!TEAR_DOWN_GAMES) (void)app.release();
    }
  } leftToTheExit{owned};
  game::GameApp& app = *owned;
  app.world().screen = settings.screen;
  if (!settings.inputFile.empty()) {
    // A timeline is consumed as it plays, so every game reads its own.
    std::string error;
    std::shared_ptr<engine::ScriptedInput> script =
        engine::ScriptedInput::FromFile(settings.inputFile, error);
    if (!script) return fail("--input: " + error);
    app.world().input.AddSource(script);
  }
  if (settings.autoplay) {
    app.world().input.AddSource(
        std::make_shared<game::AutoplayBot>(*settings.autoplay, job.seed.value_or(1)));
  }
  // A window's game boots while the window opens, laid out for the window's size; a headless
  // game boots after this.
  std::optional<bool> booted;
  std::unique_ptr<GameWindow> window;
  if (settings.window) {
    engine::WindowedRunOptions windowOptions = *settings.window;
    windowOptions.window.whileWindowOpens = [&] {
      app.world().screen = engine::Screen{windowOptions.window.width, windowOptions.window.height};
      booted = app.Boot();
    };
    std::string why;
    window = GameWindow::Open(app, windowOptions, why);
    if (!window) {
      std::fprintf(stderr, "pianopath: %s: running headless\n", why.c_str());
      if (!settings.window->screenshot.empty()) {
        return fail("--screenshot: there is no window to capture");
      }
      app.world().screen = settings.screen;
    }
  }
  // The game's sound output: a window plays on the sound device, --audio-out records to a
  // file; a headless run without it has none, and plays exactly as it always has. The device
  // opens while the game shows its first frames, and is taken up by the frame after it opened;
  // the file opens once the game has booted, so that a recording holds every frame.
  std::optional<SoundOpening> opening;
  if (window && settings.audioOut.empty()) {
    opening.emplace(engine::audio::AudioOptions::FromFlags(
        false, settings.audioOut, settings.soundFont, settings.assetsFolder.string()));
  }
  if (!booted) booted = app.Boot();
  if (!*booted) {
    fail("the game could not start from the assets in " + options.assetsFolder.string());
    return 1;
  }
  std::unique_ptr<engine::audio::AudioSystem> sound;
  if (!settings.audioOut.empty()) {
    sound = std::make_unique<engine::audio::AudioSystem>(engine::audio::AudioOptions::FromFlags(
        !window, settings.audioOut, settings.soundFont, settings.assetsFolder.string()));
    engine::Audio::SetSink(sound.get());
  }
  struct SinkGone {
    std::unique_ptr<engine::audio::AudioSystem>& sound;
    ~SinkGone() {
      if (!sound) return;
      engine::Audio::SetSink(nullptr);
      sound->Finish();
    }
  } sinkGone{sound};
  auto renderSound = [&] {
    if (!sound) return;
    if (engine::Camera* camera = engine::Camera::main(app.world())) {
      const engine::Transform& eye = camera->transform();
      sound->SetListener(eye.position(), eye.right());
    }
    sound->RenderFrame();
  };

  const long frameLimit = window ? settings.windowedFrameLimit : settings.frameLimit;
  game::PlaySession session(app.world());
  for (long frame = 0; frame < frameLimit; ++frame) {
    if (opening && !sound && (sound = opening->Take())) engine::Audio::SetSink(sound.get());
    if (window) {
      std::optional<float> frameTime = window->run().BeginFrame(app.world());
      if (!frameTime) break;  // the player closed the window
      app.Step(*frameTime);
      renderSound();
      if (std::string error; !window->run().EndFrame(app.world(), error)) {
        return fail("--screenshot: " + error);
      }
    } else {
      app.Step();
      renderSound();
    }
    if (frame == 0) TellReady(settings.readyFd);
    if (std::optional<game::LevelEnd> end = session.AfterFrame()) {
      results.Print(job, end->ToJson());
      if (settings.levels > 0 && session.levelEnds() >= settings.levels) return 0;
    }
  }
  if (window && !settings.window->screenshot.empty() && !window->run().screenshotWritten()) {
    return fail("--screenshot: the run ended at frame " +
                std::to_string(app.world().time.frameCount) + ", before frame " +
                std::to_string(settings.window->screenshotFrame) + ": no screenshot written");
  }
  if (window && app.world().time.frameCount < frameLimit) return 0;  // closed early
  if (settings.levels > 0) {
    return fail("stopped after " + std::to_string(frameLimit) + " frames with " +
                std::to_string(session.levelEnds()) + " of " + std::to_string(settings.levels) +
                " levels ended");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Pianopath: walk the path of piano keys."};
  bool headless = false;
  bool fixedStep = false;
  bool verbose = false;
  int frames = -1;
  int levels = -1;
  int jobs = 1;
  int readyFd = -1;
  std::string dataDir, assetsDir, inputFile, resolution, autoplay, screenshot, audioOut, soundFont;
  std::optional<std::uint32_t> seed;
  cli.add_flag("--headless", headless, "run without a window at a fixed frame time of 1/60 s");
  cli.add_flag("--fixed-step", fixedStep,
               "windowed: advance every frame by 1/60 s, not by the real time (repeatable runs)");
  cli.add_option("--screenshot", screenshot,
                 "windowed: write the last frame of the run (--frames N) to this PNG file, then exit")
      ->check(NON_EMPTY);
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
  cli.add_option("--resolution", resolution,
                 "window size WxH in pixels (default 540x960; headless: the screen, 1080x1920)")
      ->check(NON_EMPTY);
  cli.add_option("--audio-out", audioOut,
                 "record the game's sound to this WAV file (48 kHz stereo, 800 samples a frame), "
                 "headless or in a window")
      ->check(NON_EMPTY);
  cli.add_option("--soundfont", soundFont,
                 "the SoundFont (.sf2) the notes play with (default: the one in /usr/share/sounds/sf2)")
      ->check(NON_EMPTY);
  cli.add_flag("--verbose", verbose, "also print the game's info lines on stderr");
  cli.add_option("--jobs", jobs,
                 "headless only: play N games at once on N threads, game k from seed S+k in the "
                 "data folder DIR/job-k, its result lines marked \"job\":k")
      ->check(NON_EMPTY);
  cli.add_option("--ready-fd", readyFd,
                 "write \"ready\" to this open file descriptor once the first frame has ended, "
                 "then close it (for timing start-up)")
      ->check(NON_EMPTY);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }
  auto fail = Fail;
  if (cli.count("--frames") && frames < 0) return fail("--frames: expected 0 or more frames");
  if (cli.count("--levels") && levels < 1) return fail("--levels: expected 1 or more levels");
  if (cli.count("--jobs") && (jobs < 1 || jobs > MAX_JOBS)) {
    return fail("--jobs: expected 1 to " + std::to_string(MAX_JOBS) + " games at once; got " +
                std::to_string(jobs));
  }
  if (cli.count("--jobs") && !headless) {
    return fail("--jobs: plays headless games only; add --headless");
  }
  if (cli.count("--audio-out") && cli.count("--jobs")) {
    return fail("--audio-out: records one game; leave out --jobs");
  }
  if (cli.count("--ready-fd") && (readyFd < 0 || ::fcntl(readyFd, F_GETFD) == -1)) {
    return fail("--ready-fd: expected an open file descriptor; got " + std::to_string(readyFd));
  }
  if (cli.count("--screenshot") && headless) {
    return fail("--screenshot: a headless run draws nothing to capture; leave out --headless");
  }
  if (cli.count("--screenshot") && frames < 1) {
    return fail("--screenshot: captures the last frame of the run: add --frames N (1 or more)");
  }
  if (std::string problem; !screenshot.empty() &&
                           !(problem = engine::ScreenshotPathProblem(screenshot)).empty()) {
    return fail("--screenshot: cannot write " + screenshot + ": " + problem);
  }
  const bool resolutionGiven = !resolution.empty();
  if (!resolutionGiven) resolution = "1080x1920";
  std::optional<engine::Screen> screen = ParseResolution(resolution);
  if (!screen) return fail("--resolution: expected WIDTHxHEIGHT in pixels, like 1080x1920; got \"" + resolution + "\"");
  bool autoplayOn = cli.count("--autoplay") > 0;
  if (autoplayOn && autoplay.empty()) autoplay = "smart";
  if (autoplayOn && autoplay != "smart" && autoplay != "random") {
    return fail("--autoplay: expected smart or random; got \"" + autoplay + "\"");
  }

  engine::Log::SetMinimumLevel(verbose ? engine::LogLevel::Info : engine::LogLevel::Warning);
  if (headless && cli.count("--soundfont") && audioOut.empty()) {
    engine::Log::Warning("--soundfont: a headless run plays no sound unless --audio-out FILE.wav records it");
  }

  PlaySettings settings;
  settings.assetsFolder =
      assetsDir.empty() ? DefaultAssetsFolder(argv[0]) : std::filesystem::path(assetsDir);
  settings.screen = *screen;
  settings.audioOut = audioOut;
  settings.soundFont = soundFont;
  settings.inputFile = inputFile;
  if (autoplayOn) {
    settings.autoplay =
        autoplay == "random" ? game::AutoplayBot::Kind::Random : game::AutoplayBot::Kind::Smart;
  }
  // Without --frames or --levels a headless run plays ten seconds; with --levels, --frames
  // is a safety limit (default: ten minutes of play per level).
  settings.frameLimit = frames >= 0 ? frames : levels > 0 ? FRAMES_PER_LEVEL_LIMIT * levels : 600;
  settings.levels = levels;
  settings.readyFd = readyFd;
  if (!headless) {
    engine::WindowedRunOptions window;
    if (resolutionGiven) {
      window.window.width = screen->width;
      window.window.height = screen->height;
    }
    window.fixedStep = fixedStep;
    // A scripted or autoplayed run plays what it was given, whatever the mouse does.
    window.playerInput = inputFile.empty() && !autoplayOn;
    window.screenshot = screenshot;
    window.screenshotFrame = frames;
    settings.window = window;
    // A player's window stays open until it is closed.
    settings.windowedFrameLimit = frames < 0 && levels < 0 ? LONG_MAX : settings.frameLimit;
  }

  ResultLines results;
  if (jobs == 1) {
    Job alone{.seed = seed};
    if (!dataDir.empty()) alone.dataFolder = dataDir;
    return Play(settings, alone, results);
  }

  // A bad timeline is told once, not by every game.
  if (std::string error; !inputFile.empty() && !engine::ScriptedInput::FromFile(inputFile, error)) {
    return fail("--input: " + error);
  }
  // Games side by side need seeds of their own, so without --seed the first comes from the
  // system. Game k then plays exactly as a run of its own with --seed S+k (wrapping at 2^32).
  const std::uint32_t firstSeed = seed ? *seed : std::random_device{}();
  const std::filesystem::path parentFolder =
      dataDir.empty() ? engine::Storage::DataFolder() : std::filesystem::path(dataDir);
  std::vector<Job> games;
  for (int k = 0; k < jobs; ++k) {
    games.push_back({.tag = k,
                     .seed = firstSeed + static_cast<std::uint32_t>(k),
                     .dataFolder = parentFolder / ("job-" + std::to_string(k))});
  }

  // Everything the games share is set up by now (the type tables fill on the first game); from
  // here on each thread has a game of its own.
  std::vector<int> status(games.size(), 0);
  std::vector<std::thread> threads;
  threads.reserve(games.size());
  for (std::size_t k = 0; k < games.size(); ++k) {
    threads.emplace_back([&, k] { status[k] = Play(settings, games[k], results); });
  }
  for (std::thread& thread : threads) thread.join();
  return *std::max_element(status.begin(), status.end());
}
