#pragma once

#include "engine/core/Component.h"
#include "engine/core/Screen.h"
#include "engine/math/Vector2.h"

namespace engine {

// Scales an overlay canvas with the screen: the UI is laid out for referenceResolution and
// grows or shrinks to fit the actual screen.
class CanvasScaler : public Component {
 public:
  Vector2 referenceResolution{1080, 1920};
  // 0 follows the width, 1 the height; between them the factors blend logarithmically, so
  // that doubling one side and halving the other cancel out at 0.5.
  float matchWidthOrHeight = 0.5f;

  // Screen pixels per canvas unit.
  float scaleFactor(const Screen& screen) const;

  void VisitFields(FieldVisitor& v) override;

 private:
  // The layout asks every frame, and a logarithm and a power are most of the root canvas's
  // upkeep: the last answer is kept with everything it came from.
  struct Known {
    int width = 0;
    int height = 0;
    Vector2 referenceResolution;
    float matchWidthOrHeight = 0;
    float factor = 0;
    bool valid = false;
  };
  mutable Known known_;
  float WorkOutScaleFactor(const Screen& screen) const;
};

}  // namespace engine
