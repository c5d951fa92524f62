#pragma once

#include <string>
#include <vector>

#include "engine/assets/ScriptableObject.h"
#include "engine/core/FieldVisitor.h"

namespace engine {

// The project's scene list (build index = position) and its layer names.
class BuildSettings : public ScriptableObject {
 public:
  static constexpr const char* ASSET_PATH = "settings/build.asset.json";

  std::vector<std::string> scenes;
  std::vector<std::string> layers;  // by layer number; at most 32

  void VisitFields(FieldVisitor& v) override {
    v.Field("scenes", scenes);
    v.Field("layers", layers);
  }
};

}  // namespace engine
