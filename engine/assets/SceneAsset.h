#pragma once

#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/RenderSettings.h"

namespace engine {

// A scene file: its root objects (kept as template objects) and its render settings. Loading
// the scene copies them into the world afresh.
class SceneAsset final : public NamedObject {
 public:
  RenderSettings renderSettings;

  const std::vector<GameObject*>& roots() const { return roots_; }
  std::vector<std::unique_ptr<GameObject>>& objects() { return objects_; }
  void AddRoot(GameObject* root) { roots_.push_back(root); }

 private:
  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> roots_;
};

}  // namespace engine
