#pragma once

#include "engine/core/FieldVisitor.h"
#include "engine/math/Color.h"

namespace engine {

// Scene-wide look: the fog the renderer blends distant geometry into.
struct RenderSettings {
  bool fog = true;
  Color fogColor{0.5f, 0.5f, 0.5f, 1};
  float fogStartDistance = 30;
  float fogEndDistance = 120;
  Color ambientLight{0.4f, 0.4f, 0.45f, 1};

  void VisitFields(FieldVisitor& v) {
    v.Field("fog", fog);
    v.Field("fogColor", fogColor);
    v.Field("fogStartDistance", fogStartDistance);
    v.Field("fogEndDistance", fogEndDistance);
    v.Field("ambientLight", ambientLight);
  }
};

}  // namespace engine
