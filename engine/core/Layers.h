#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The 32 object layers, addressed by number in objects and by name in data.
namespace Layers {
inline constexpr int COUNT = 32;
// -1 when no layer has that name.
int NameToLayer(std::string_view name);
std::string_view LayerToName(int layer);
// Names by layer number; unnamed layers stay empty. The defaults name layers 0, 1, 2, 4, 5.
void SetNames(const std::vector<std::string>& names);
}  // namespace Layers

}  // namespace engine
