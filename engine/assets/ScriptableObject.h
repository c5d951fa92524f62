#pragma once

#include <memory>

#include "engine/core/Object.h"

namespace engine {

// A settings asset: a data file of its own ("type" names the class), loaded once and shared.
// Edits made in memory last until the process ends.
class ScriptableObject : public NamedObject {
 public:
  template <class T>
  static std::unique_ptr<T> CreateInstance() {
    return std::make_unique<T>();
  }
};

}  // namespace engine
