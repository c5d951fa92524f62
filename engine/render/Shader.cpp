#include "engine/render/Shader.h"

#include <deque>
#include <unordered_map>

namespace engine {

namespace {
struct PropertyTable {
  std::unordered_map<std::string, int> ids;
  std::deque<std::string> names{""};
};
PropertyTable& Table() {
  static PropertyTable table;
  return table;
}
}  // namespace

int Shader::PropertyToID(std::string_view name) {
  PropertyTable& table = Table();
  auto [it, added] = table.ids.try_emplace(std::string(name), static_cast<int>(table.names.size()));
  if (added) table.names.emplace_back(name);
  return it->second;
}

const std::string& Shader::PropertyName(int id) {
  const PropertyTable& table = Table();
  if (id <= 0 || id >= static_cast<int>(table.names.size())) return table.names.front();
  return table.names[static_cast<std::size_t>(id)];
}

}  // namespace engine
