/*
 * Gathers the facts of a level start or finish into one parameter set and sends it as a named
 * event. Both reports fill the shared level parameters first, then Send hands them over and
 * empties the set for the next event.
 */
#include "game/progression/AnalyticsManager.h"

#include "engine/core/World.h"

namespace game {

void AnalyticsManager::Awake() {
  // Whichever copy wakes first keeps the role; a later one is destroyed before it can replace
  // Instance.
  if (Instance) {
    world().Destroy(&gameObject());
    return;
  }
  Instance = this;
  world().DontDestroyOnLoad(gameObject());
}

void AnalyticsManager::AddLevelParameters(int level_number, const std::string& level_name,
                                          int level_count, bool level_random) {
  eventParameters.Set("level_number", level_number);
  eventParameters.Set("level_name", level_name);
  eventParameters.Set("level_count", level_count);
  eventParameters.Set("level_random", level_random ? 1 : 0);
}

// Clearing comes last: otherwise the finish event's result and time would still be set at the next
// level start.
void AnalyticsManager::Send(const char* eventName) {
  engine::AnalyticsClient& client = engine::AnalyticsClient::Shared();
  client.ReportEvent(eventName, eventParameters);
  client.SendNow();
  eventParameters.Clear();
}

void AnalyticsManager::OnLevelStart(int level_number, const std::string& level_name,
                                    int level_count, bool level_random) {
  AddLevelParameters(level_number, level_name, level_count, level_random);
  Send("level_start");
}

void AnalyticsManager::OnLevelFinish(int level_number, const std::string& level_name,
                                     int level_count, bool level_random, bool playerWin,
                                     float gameSessionDuration) {
  AddLevelParameters(level_number, level_name, level_count, level_random);
  eventParameters.Set("result", std::string(playerWin ? "win" : "lose"));
  eventParameters.Set("time", gameSessionDuration);
  Send("level_finish");
}

}  // namespace game
