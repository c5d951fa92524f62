#include "engine/render/Camera.h"

#include <cmath>

#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"

namespace engine {

void Camera::OnEnable() { world().Active<Camera>().Add(*this); }
void Camera::OnDisable() { world().Active<Camera>().Remove(*this); }

Camera* Camera::main(const World& world) {
  // Asked during play (a press sends a note to the screen): only the enabled cameras are
  // looked at, and the hierarchy only when several of them bear the tag.
  Camera* found = nullptr;
  int tagged = 0;
  for (Camera* camera : world.Active<Camera>().members()) {
    if (!camera->CompareTag("MainCamera")) continue;
    found = camera;
    ++tagged;
  }
  if (tagged <= 1) return found;
  found = nullptr;
  world.ForEachInHierarchy([&](GameObject& object) {
    if (!object.CompareTag("MainCamera")) return true;
    auto* camera = object.GetComponent<Camera>();
    if (camera && camera->enabled()) found = camera;
    return found == nullptr;
  });
  return found;
}

void Camera::VisitFields(FieldVisitor& v) {
  v.Field("backgroundColor", backgroundColor);
  v.Field("fieldOfView", fieldOfView);
  v.Field("nearClipPlane", nearClipPlane);
  v.Field("farClipPlane", farClipPlane);
  v.Field("orthographic", orthographic);
  v.Field("orthographicSize", orthographicSize);
}

float Camera::screenWidth() const {
  return static_cast<float>(InWorld() ? world().screen.width : Screen{}.width);
}

float Camera::screenHeight() const {
  return static_cast<float>(InWorld() ? world().screen.height : Screen{}.height);
}

float Camera::aspect() const {
  const float height = screenHeight();
  return height > 0 ? screenWidth() / height : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  // The camera's placement without its scale: a scaled camera object must not zoom the view.
  return Matrix4x4::Rotate(Inverse(transform().rotation())) *
         Matrix4x4::Translate(-transform().position());
}

Matrix4x4 Camera::cameraToWorldMatrix() const {
  return Matrix4x4::TRS(transform().position(), transform().rotation(), Vector3::one());
}

Matrix4x4 Camera::projectionMatrix() const {
  if (orthographic) {
    const float halfHeight = orthographicSize;
    const float halfWidth = halfHeight * aspect();
    return Matrix4x4::Orthographic(-halfWidth, halfWidth, -halfHeight, halfHeight, nearClipPlane,
                                   farClipPlane);
  }
  return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Vector3 Camera::WorldToScreenPoint(Vector3 worldPoint) const {
  const Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(worldPoint);
  const Vector4 clip = projectionMatrix() * ToVector4(view, 1.0f);
  // w is the view depth for a perspective camera; a point on the camera plane has none.
  const float w = clip.w != 0.0f ? clip.w : 1.0f;
  const float ndcX = clip.x / w;
  const float ndcY = clip.y / w;
  return {(ndcX + 1.0f) * 0.5f * screenWidth(), (ndcY + 1.0f) * 0.5f * screenHeight(), view.z};
}

Vector3 Camera::ViewPointAt(Vector3 screenPoint, float depth) const {
  const float width = screenWidth();
  const float height = screenHeight();
  const float ndcX = width > 0 ? screenPoint.x / width * 2.0f - 1.0f : 0.0f;
  const float ndcY = height > 0 ? screenPoint.y / height * 2.0f - 1.0f : 0.0f;
  if (orthographic) {
    return {ndcX * orthographicSize * aspect(), ndcY * orthographicSize, depth};
  }
  const float tanHalf = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
  return {ndcX * tanHalf * aspect() * depth, ndcY * tanHalf * depth, depth};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screenPoint) const {
  return cameraToWorldMatrix().MultiplyPoint3x4(ViewPointAt(screenPoint, screenPoint.z));
}

Ray Camera::ScreenPointToRay(Vector3 screenPoint) const {
  const Matrix4x4 toWorld = cameraToWorldMatrix();
  const Vector3 nearPoint = ViewPointAt(screenPoint, nearClipPlane);
  // Perspective rays fan out from the eye; the point at unit depth gives the direction even
  // with a near plane at 0.
  const Vector3 direction = orthographic ? Vector3::forward() : ViewPointAt(screenPoint, 1.0f);
  return {toWorld.MultiplyPoint3x4(nearPoint), Normalized(toWorld.MultiplyVector(direction))};
}

}  // namespace engine
