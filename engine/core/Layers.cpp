#include "engine/core/Layers.h"

#include <array>

namespace engine::Layers {

namespace {
std::array<std::string, COUNT>& Names() {
  // Per thread: every game of a `--jobs` run sets them from its own build settings.
  static thread_local std::array<std::string, COUNT> names{
      "Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI"};
  return names;
}
}  // namespace

int NameToLayer(std::string_view name) {
  if (name.empty()) return -1;
  const auto& names = Names();
  for (int i = 0; i < COUNT; ++i) {
    if (names[i] == name) return i;
  }
  return -1;
}

std::string_view LayerToName(int layer) {
  if (layer < 0 || layer >= COUNT) return {};
  return Names()[layer];
}

void SetNames(const std::vector<std::string>& names) {
  auto& table = Names();
  for (int i = 0; i < COUNT; ++i) table[i] = i < static_cast<int>(names.size()) ? names[i] : "";
}

}  // namespace engine::Layers
