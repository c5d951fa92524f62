#pragma once

#include "engine/core/Component.h"
#include "engine/math/Color.h"

namespace engine {

class World;

// A view of the scene. The main camera is the first active one tagged "MainCamera".
class Camera : public Behaviour {
 public:
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;

  static Camera* main(const World& world);

  void VisitFields(FieldVisitor& v) override;
};

}  // namespace engine
