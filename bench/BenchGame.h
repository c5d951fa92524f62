#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "game/GameApp.h"

namespace bench {

// A folder for one game's save file, removed with it.
class TempDataFolder {
 public:
  TempDataFolder();
  ~TempDataFolder();
  TempDataFolder(const TempDataFolder&) = delete;
  TempDataFolder& operator=(const TempDataFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Passes another input source's events through, adding up the time its Poll takes and the
// heap allocations it makes: the bot stands in for a finger, and its cost is not the game's.
class TimedInput : public engine::InputSource {
 public:
  explicit TimedInput(std::shared_ptr<engine::InputSource> inner) : inner_(std::move(inner)) {}
  void Poll(const engine::World& world, engine::InputFrame& frame) override;

  struct Spent {
    std::chrono::nanoseconds time{0};
    std::chrono::nanoseconds cpu{0};  // of this thread
    std::uint64_t allocations = 0;
  };
  // What Poll has spent since the last call.
  Spent Take();

 private:
  std::shared_ptr<engine::InputSource> inner_;
  Spent spent_;
};

// The value below which `share` of the values lie (0.5 the median, 0.99 the p99).
double Percentile(std::vector<double> values, double share);

// `pianopath --frames 1` with `flags` (--headless, or a window's), as a player's first start: a
// new process, its output dropped, timed from the spawn (so the loader is in) to the end of its
// first frame, which the game tells through a pipe (--ready-fd), and on to its exit. False when
// the game did not tell, or did not exit cleanly.
bool StartGameProcess(const std::vector<std::string>& flags, double& toFirstFrame, double& toExit);

// CPU time this thread has used: unlike the steady clock, it leaves out whatever the shared
// machine took from the thread while it waited.
std::chrono::nanoseconds ThreadCpuTime();

// Which level a bench game plays: the shipped standard level with the most keys, or one
// generated with the longest shipped level's recipe and this many keys.
struct LevelChoice {
  int generatedKeys = 0;  // 0: the longest shipped level
};

// The game with one level in every list (so a win, a death or a reload all come back to it),
// played from a new record by the bot, timed apart from the game.
class BenchGame {
 public:
  // Ten seconds of play after each start: by then the copies that play reuses (flying notes,
  // pooled effects) exist and play is steady.
  static constexpr int STEADY_AFTER = 600;

  explicit BenchGame(LevelChoice level, int warmUpFrames = STEADY_AFTER);
  ~BenchGame();

  // A fresh record, the scene loaded anew and the warm-up frames played.
  void Restart();
  // The character walks; once it stops (it died or finished) play is no longer steady.
  bool Playing() const;

  game::GameApp& app() { return *app_; }
  TimedInput& bot() { return *bot_; }
  const std::string& levelName() const { return name_; }
  std::size_t keyCount() const { return keys_; }

 private:
  TempDataFolder data_;
  std::unique_ptr<game::GameApp> app_;
  std::shared_ptr<TimedInput> bot_;
  std::string name_;
  std::size_t keys_ = 0;
  int warmUpFrames_;
};

// The text of a level generated with the longest shipped level's recipe and this many keys;
// made once per key count.
const std::string& GeneratedLevelText(int keys);

// The options a bench game starts from: the shipped assets, a fixed seed, the given folder.
game::GameAppOptions BenchOptions(const std::filesystem::path& data);

}  // namespace bench
