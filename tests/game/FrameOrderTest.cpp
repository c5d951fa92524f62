#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/AnimationSystem.h"
#include "engine/particles/ForceField.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/routine/RoutineSystem.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiLayoutSystem.h"
#include "game/ui/UIManager.h"
#include "game/ui/UI_GameplayScreen.h"
#include "support/PlayFixture.h"

using testing::ElementsAre;

namespace {

template <class T>
bool Is(const engine::WorldSystem& system) {
  return dynamic_cast<const T*>(&system) != nullptr;
}

struct Kind {
  const char* name;
  bool (*is)(const engine::WorldSystem&);
};
const Kind KINDS[] = {
    {"events", Is<engine::EventSystem>},
    {"animation", Is<engine::AnimationSystem>},
    {"routines", Is<engine::RoutineSystem>},
    {"physics", Is<engine::PhysicsSystem>},
    {"tweens", Is<engine::TweenSystem>},
    {"layout", Is<engine::UiLayoutSystem>},
    {"force fields", Is<engine::ForceFieldSystem>},
};

class FrameOrderTest : public testsupport::PlayFixture {
 protected:
  // The world's systems in the order their hooks run, by short name.
  std::vector<std::string> Systems() {
    std::vector<std::string> names;
    for (const auto& system : world().systems()) {
      const char* name = "unknown";
      for (const Kind& kind : KINDS) {
        if (kind.is(*system)) name = kind.name;
      }
      names.push_back(name);
    }
    return names;
  }
};

// The game meets its first routine (the gameplay screen's show routine, at the start button)
// long after its tweens, physics and UI; the routines still take their place among them.
TEST_F(FrameOrderTest, GameSystemsRunInTheFrameOrder) {
  Start(std::string(30, 'W'));
  ASSERT_TRUE(engine::EventSystem::Click(world(), "UI(Clone)/Launch Screen/Start Button"));
  Frames(40);
  const game::UI_GameplayScreen& gameplay = *game::UIManager::Instance->ui_GameplayScreen;
  ASSERT_TRUE(gameplay.levelProgressParent->activeInHierarchy())
      << "the show routine has run its steps";
  EXPECT_THAT(Systems(), ElementsAre("events", "animation", "routines", "physics", "tweens",
                                     "layout", "force fields"));
}

}  // namespace
