#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/services/Analytics.h"

namespace game {

// Reports level starts and finishes to the analytics service. One lives for the whole run;
// the copy each later scene load brings removes itself.
class AnalyticsManager : public engine::Behaviour {
 public:
  static inline thread_local engine::Ref<AnalyticsManager> Instance;  // one game per thread

  void OnLevelStart(int level_number, const std::string& level_name, int level_count,
                    bool level_random);
  void OnLevelFinish(int level_number, const std::string& level_name, int level_count,
                     bool level_random, bool playerWin, float gameSessionDuration);

  void Awake() override;

  const engine::AnalyticsParameters& parameters() const { return eventParameters; }

 private:
  void AddLevelParameters(int level_number, const std::string& level_name, int level_count,
                          bool level_random);
  void Send(const char* eventName);

  engine::AnalyticsParameters eventParameters;
};

}  // namespace game
