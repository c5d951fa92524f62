#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
class Image;
}

namespace game {

// Fills its image with the level's progress: the distance the character has walked along the
// path, or on a bonus level the melody played so far; full from a won end on.
class LevelProgressBar : public engine::Behaviour {
 public:
  void Start() override;
  void Update() override;

 private:
  engine::Ref<engine::Image> line;
};

}  // namespace game
