#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/text/StringBuilder.h"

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
  engine::StringBuilder text_{16};  // the text last written
  bool wrote_ = false;              // of a finite rate, which showed as shown_
  double shown_ = 0;
};

}  // namespace game
