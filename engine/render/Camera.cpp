#include "engine/render/Camera.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"

namespace engine {

Camera* Camera::main(const World& world) {
  std::vector<GameObject*> tagged;
  world.FindGameObjectsWithTag("MainCamera", tagged);
  for (GameObject* object : tagged) {
    if (auto* camera = object->GetComponent<Camera>(); camera && camera->enabled()) return camera;
  }
  return nullptr;
}

void Camera::VisitFields(FieldVisitor& v) {
  v.Field("backgroundColor", backgroundColor);
  v.Field("fieldOfView", fieldOfView);
  v.Field("nearClipPlane", nearClipPlane);
  v.Field("farClipPlane", farClipPlane);
}

}  // namespace engine
