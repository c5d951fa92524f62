#pragma once

#include <string>

namespace engine {

// A problem in a data file, located precisely enough for a designer to fix it.
struct AssetError {
  std::string file;      // asset path, e.g. "levels/level_01.prefab.json"
  std::string jsonPath;  // e.g. "/root/children/3/components/0/keyType"
  std::string message;   // what was expected and what was found

  std::string ToString() const;
};

}  // namespace engine
