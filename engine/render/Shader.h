#pragma once

#include <string>
#include <string_view>

namespace engine {

class Shader {
 public:
  // A process-wide id for a material property name ("_Color", "_MainTex"); the same name always
  // gives the same id. Ids start at 1.
  static int PropertyToID(std::string_view name);
  // The name an id was made from; empty for unknown ids.
  static const std::string& PropertyName(int id);
};

}  // namespace engine
