/*
 * Sets up repeatable games for timing: one level is picked or generated, put in both of the game's
 * level lists and played by a bot from a new record. The bot's Poll runs inside counters, so its
 * cost can be told apart from the game's. Beside this stand helpers for a temporary save folder,
 * thread CPU time, percentiles and the timed start of a separate game process. Constructing a
 * BenchGame already boots and warms it up, and Restart repeats just that part.
 */
#include "BenchGame.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <string_view>
#include <vector>

#include "HeapCounter.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/Prefab.h"
#include "engine/platform/Log.h"
#include "game/autoplay/AutoplayBot.h"
#include "game/level/Key.h"
#include "game/level/LevelLogic.h"
#include "game/level/Player.h"
#include "game/levelgen/LevelGenerator.h"
#include "game/progression/GameplaySettings.h"

namespace bench {

namespace {

// The keys of a template's objects, its compact instances counted as the objects they stand
// for (the game keeps a level's keys compact).
std::size_t KeysUnder(const engine::GameObject& object, const engine::AssetDatabase& assets) {
  // The total is the object's own keys, its children's by recursion, and the full count of the
  // source behind each compact instance: one own key, a child with two and three instances of a
  // one-key source make six.
  std::vector<game::Key*> own;
  object.GetComponents(own);
  std::size_t keys = own.size();
  for (const engine::Transform* child : object.transform().children()) {
    keys += KeysUnder(child->gameObject(), assets);
  }
  // The cast gives null when the object's asset is not a prefab, and then there are no instances
  // to add.
  if (auto* prefab = dynamic_cast<const engine::Prefab*>(assets.AssetOf(&object))) {
    for (const engine::CompactInstance& instance : prefab->InstancesUnder(object)) {
      if (const engine::GameObject* source = instance.source.get())
        keys += KeysUnder(*source, assets);
    }
  }
  return keys;
}

std::size_t KeysOf(const game::LevelLogic& level, const engine::AssetDatabase& assets) {
  return KeysUnder(level.gameObject(), assets);
}

}  // namespace

const std::string& GeneratedLevelText(int keys) {
  // A std::map leaves its elements in place as it grows, so a returned reference stays valid while
  // texts for other key counts are added.
  static std::map<int, std::string> made;
  auto found = made.find(keys);
  if (found != made.end()) return found->second;
  game::LevelRecipe recipe;
  game::ShippedRecipe("level_05", recipe);
  recipe.name = "Generated " + std::to_string(keys);
  recipe.keys = keys;
  // The shipped recipes wind freely; a path this long must keep its heading in bounds.
  recipe.maxHeading = game::LevelRecipe{}.maxHeading;
  return made.emplace(keys, game::GenerateLevel(recipe).dump()).first->second;
}

TempDataFolder::TempDataFolder() {
  static std::atomic<int> made{0};
  // The process id keeps concurrent benches apart, the counter keeps apart the folders of one
  // process.
  path_ = std::filesystem::temp_directory_path() /
          ("pianopath-bench-" + std::to_string(::getpid()) + "-" + std::to_string(made++));
  // A process id can come round again, so anything left under the same name is cleared first.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDataFolder::~TempDataFolder() {
  std::error_code ignored;
  // The error_code overload drops a failure; an exception leaving a destructor would end the
  // program.
  std::filesystem::remove_all(path_, ignored);
}

void TimedInput::Poll(const engine::World& world, engine::InputFrame& frame) {
  std::uint64_t allocations = Heap().allocations;
  auto start = std::chrono::steady_clock::now();
  // The CPU clock is read inside the wall-clock interval, so the wall time also includes those two
  // readings.
  const std::chrono::nanoseconds cpuStart = ThreadCpuTime();
  inner_->Poll(world, frame);
  spent_.cpu += ThreadCpuTime() - cpuStart;
  spent_.time += std::chrono::steady_clock::now() - start;
  spent_.allocations += Heap().allocations - allocations;
}

std::chrono::nanoseconds ThreadCpuTime() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

TimedInput::Spent TimedInput::Take() {
  Spent spent = spent_;
  // Clearing here makes successive calls cover separate stretches of play.
  spent_ = Spent{};
  return spent;
}

game::GameAppOptions BenchOptions(const std::filesystem::path& data) {
  game::GameAppOptions options;
  options.assetsFolder = PIANOPATH_ASSETS_DIR;
  options.dataFolder = data;
  options.seed = 11;
  return options;
}

BenchGame::BenchGame(LevelChoice level, int warmUpFrames) : warmUpFrames_(warmUpFrames) {
  engine::Log::SetMinimumLevel(engine::LogLevel::Error);
  app_ = std::make_unique<game::GameApp>(BenchOptions(data_.path()));
  auto* settings = app_->assets().Load<game::GameplaySettings>("settings/gameplay.asset.json");
  engine::Ref<game::LevelLogic> chosen;
  if (level.generatedKeys > 0) {
    std::string path = "levels/generated_" + std::to_string(level.generatedKeys) + ".prefab.json";
    app_->assets().LoadFromText(path, GeneratedLevelText(level.generatedKeys));
    chosen = app_->assets().Load<game::LevelLogic>(path);
  } else {
    std::vector<engine::Ref<game::LevelLogic>> all = settings->GetMainLevelsList();
    for (const auto& shipped : settings->GetRandomLevelsList()) all.push_back(shipped);
    for (const auto& shipped : all) {
      // Null entries are passed over, and the strict comparison keeps the first of equally long
      // levels, with the main list ahead of the random one.
      if (shipped &&
          (!chosen || KeysOf(*shipped, app_->assets()) > KeysOf(*chosen, app_->assets()))) {
        chosen = shipped;
      }
    }
  }
  if (!chosen) {
    engine::Log::Error("the bench has no level to play");
    std::abort();
  }
  name_ = chosen->gameObject().name();
  keys_ = KeysOf(*chosen, app_->assets());
  // The lists can be replaced only now, as the choice above reads them, and before Restart boots
  // the game with them.
  settings->MainLevelsList = {chosen};
  settings->RandomLevelsList = {chosen};
  settings->bonusLevelEvery = 0;
  bot_ = std::make_shared<TimedInput>(std::make_shared<game::AutoplayBot>());
  app_->world().input.AddSource(bot_);
  Restart();
}

BenchGame::~BenchGame() {
  // The game goes first, while the bot and the data folder it was given still exist.
  app_.reset();
}

void BenchGame::Restart() {
  // The save must go before Boot, or the game could pick up the previous run's progress.
  std::filesystem::remove(data_.path() / "savesData.json");
  app_->Boot();
  app_->RunFrames(warmUpFrames_);
  // Discards what the bot spent during warm-up, so the next Take covers measured frames only.
  bot_->Take();
}

bool BenchGame::Playing() const {
  game::LevelLogic* level = game::LevelLogic::Instance.get();
  game::Player* player = level ? level->mainPlayer() : nullptr;
  return player && player->_state == game::Player::State::Walk;
}

}  // namespace bench

extern char** environ;

namespace bench {

double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  // The position is rounded down: with 3000 values a share of 0.99 gives 2969.01, so index 2969,
  // and half of four values picks the second. The vector is a copy, which nth_element may reorder.
  auto at =
      values.begin() + static_cast<std::ptrdiff_t>(share * static_cast<double>(values.size() - 1));
  std::nth_element(values.begin(), at, values.end());
  return *at;
}

bool StartGameProcess(const std::vector<std::string>& flags, double& toFirstFrame, double& toExit) {
  TempDataFolder data;
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return false;
  constexpr int READY_FD = 3;
  std::vector<std::string> args = {PIANOPATH_GAME};
  args.insert(args.end(), flags.begin(), flags.end());
  for (const char* arg : {"--frames", "1", "--seed", "11", "--data-dir"}) args.push_back(arg);
  args.push_back(data.path().string());
  args.push_back("--ready-fd");
  args.push_back(std::to_string(READY_FD));
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must stay unchanged until the spawn.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&quiet, ready[1], READY_FD);  // dup2 keeps it open past exec
  const auto start = std::chrono::steady_clock::now();
  auto since = [&] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
  };
  pid_t child = 0;
  int spawned = posix_spawn(&child, PIANOPATH_GAME, &quiet, nullptr, argv.data(), environ);
  // With the parent's write end closed, a child that exits without writing ends the read below
  // with 0 bytes instead of leaving it blocked.
  close(ready[1]);
  char line[16] = {};
  ssize_t got = spawned == 0 ? read(ready[0], line, sizeof line) : -1;
  toFirstFrame = since();
  close(ready[0]);
  int status = 0;
  // Waiting also reaps the child, even when it sent no ready line, and completes the lifetime
  // figure.
  bool exited = spawned == 0 && waitpid(child, &status, 0) == child;
  toExit = since();
  posix_spawn_file_actions_destroy(&quiet);
  return got > 0 && std::string_view(line, static_cast<std::size_t>(got)) == "ready\n" && exited &&
         WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace bench
