#pragma once

#include <string>

#include "engine/core/Object.h"

namespace engine {

// A sound asset (a WAV file under the assets folder).
class AudioClip final : public NamedObject {
 public:
  std::string sourcePath;
};

}  // namespace engine
