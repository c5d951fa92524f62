#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/text/StringBuilder.h"
#include "game/ui/ShownText.h"

namespace engine {
class TextLabel;
}

namespace game {

// A label that shows a smoothed frame rate ("60 fps"), measured on real time, whatever the
// game's time scale.
class UI_DebugFPS : public engine::Behaviour {
 public:
  engine::Ref<engine::TextLabel> fpsLabel;  // the label on the same object
  float deltaTime = 0;                      // smoothed frame time, seconds

  void Awake() override;
  void Update() override;

 private:
  engine::StringBuilder text_{16};
  ShownText shownText_;
};

}  // namespace game
