#include "engine/render/Shader.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace engine {

namespace {
// One table for the process, so that an id means the same property in every thread (the game
// keeps ids in statics made before any thread starts). Looked up at load, not per frame.
struct PropertyTable {
  std::mutex lock;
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
  std::lock_guard guard(table.lock);
  auto [it, added] = table.ids.try_emplace(std::string(name), static_cast<int>(table.names.size()));
  if (added) table.names.emplace_back(name);
  return it->second;
}

const std::string& Shader::PropertyName(int id) {
  PropertyTable& table = Table();
  // The deque never moves a name once added, so the reference outlives the lock.
  std::lock_guard guard(table.lock);
  if (id <= 0 || id >= static_cast<int>(table.names.size())) return table.names.front();
  return table.names[static_cast<std::size_t>(id)];
}

}  // namespace engine
