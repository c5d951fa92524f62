/*
 * Turns the state of the level being played into one report per level, checked after each frame.
 * The manager object stands for the level: once its end is reported, later calls with the same
 * manager return nothing and only time the automatic reload. A different manager no longer matches
 * reported_, so watching starts again without a reset.
 */
#include "game/app/PlaySession.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/assets/JsonWriting.h"
#include "engine/core/World.h"
#include "game/level/LevelLogic.h"
#include "game/level/Player.h"
#include "game/progression/GameManager.h"
#include "game/ui/UIManager.h"

namespace game {

std::string LevelEnd::ToJson() const {
  nlohmann::ordered_json line;
  line["level"] = level;
  line["name"] = name;
  line["type"] = type;
  line["result"] = result;
  line["score"] = score;
  line["multiplier"] = multiplier;
  line["energy"] = std::round(energy * 1000.0) / 1000.0;
  line["seconds"] = std::round(seconds * 100.0) / 100.0;
  // The replace handler writes a bad UTF-8 byte in a name as a replacement character; the default
  // handler would throw.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<LevelEnd> PlaySession::AfterFrame() {
  GameManager* manager = GameManager::Instance.get();
  if (!manager) return std::nullopt;
  if (reported_.get() == manager) {
    // Until the finish screen can take the player on, go on to the next level ourselves.
    if (!UIManager::Instance && continueAt_ >= 0 && world_.time.unscaledTime >= continueAt_) {
      // Disarmed before the load, so that further frames under the same manager do not ask for it
      // again.
      continueAt_ = -1;
      world_.LoadScene(world_.activeSceneBuildIndex());
    }
    return std::nullopt;
  }
  const LoadedLevelProperties& properties = manager->currentLevelProperties();
  LevelLogic* level = LevelLogic::Instance.get();
  Player* player = level ? level->mainPlayer() : nullptr;
  bool booked = properties.Level_Is_Finished;
  // A death after the end transition began does not stop the booking that follows it.
  bool died = player && player->isDead() && !player->isDancing();
  if (!booked && !died) return std::nullopt;

  LevelEnd end;
  end.level = properties.Current_Level_Number;
  end.name = properties.Name;
  end.type = properties.Type == LoadedLevelProperties::LevelType::Bonus ? "Bonus" : "Standard";
  // A booked finish outranks a death seen in the same frame, so "dead" means that nothing was
  // booked.
  end.result = booked && properties.Player_Won ? "win" : booked ? "lose" : "dead";
  if (level) {
    end.score = level->scores;
    end.multiplier = level->bonusValue;
    end.energy = level->energyPercent;
  }
  end.seconds = booked ? properties.Game_Session_Duration
                       : world_.time.time - properties.Start_Scene_Time;
  reported_ = manager;
  continueAt_ = world_.time.unscaledTime + continueDelay;
  ++ends_;
  return end;
}

}  // namespace game
