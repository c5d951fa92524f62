#pragma once

#include "engine/core/ActiveList.h"
#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Ray.h"
#include "engine/math/Vector3.h"

namespace engine {

class World;

// A view of the scene. The main camera is the first active one tagged "MainCamera".
//
// View space is the camera's own frame without scale: +X right, +Y up, +Z forward (the engine's
// left-handed axes), so a point in front of the camera has positive view z. Screen points are
// pixels from the lower-left corner of world().screen, with z the distance in front of the
// camera along its forward axis (negative behind it).
class Camera : public Behaviour {
 public:
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  bool orthographic = false;
  float orthographicSize = 5;  // half the view's height in world units

  static Camera* main(const World& world);

  // Width over height of the screen (the default screen when the camera is not in a world).
  float aspect() const;
  Matrix4x4 worldToCameraMatrix() const;
  Matrix4x4 cameraToWorldMatrix() const;
  Matrix4x4 projectionMatrix() const;

  Vector3 WorldToScreenPoint(Vector3 worldPoint) const;
  // screenPoint.z is the distance in front of the camera.
  Vector3 ScreenToWorldPoint(Vector3 screenPoint) const;
  // From the near plane through the screen point (z ignored), direction normalised.
  Ray ScreenPointToRay(Vector3 screenPoint) const;

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  ActiveListSlot& activeListSlot() { return activeListSlot_; }

 private:
  // The view-space point at depth `depth` that shows at the screen point.
  Vector3 ViewPointAt(Vector3 screenPoint, float depth) const;
  float screenWidth() const;
  float screenHeight() const;

  ActiveListSlot activeListSlot_;
};

}  // namespace engine
