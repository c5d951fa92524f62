#include "engine/core/Tag.h"

#include <mutex>
#include <ostream>
#include <set>

namespace engine {

namespace {

// Shared by the games of a `--jobs` run; a set's strings never move.
struct TagNames {
  std::mutex lock;
  std::set<std::string, std::less<>> names;
};

TagNames& Names() {
  static TagNames table;
  return table;
}

}  // namespace

Tag::Tag() {
  static const std::string& untagged = Intern("Untagged");
  name_ = &untagged;
}

const std::string& Tag::Intern(std::string_view name) {
  TagNames& table = Names();
  std::lock_guard<std::mutex> held(table.lock);
  auto found = table.names.find(name);
  if (found == table.names.end()) found = table.names.emplace(name).first;
  return *found;
}

std::ostream& operator<<(std::ostream& out, const Tag& tag) {
  return out << tag.str();
}

}  // namespace engine
