#include "engine/core/TypeRegistry.h"

#include <cxxabi.h>

#include <cstdlib>

#include "engine/platform/Log.h"

namespace engine {

TypeRegistry& TypeRegistry::Global() {
  static TypeRegistry registry;
  return registry;
}

void TypeRegistry::Add(std::string name, std::type_index type,
                       std::function<std::unique_ptr<Object>()> make, std::uint8_t callbacks) {
  if (auto known = byType_.find(type); known != byType_.end()) {
    Entry& entry = entries_[known->second];
    if (entry.name == name) return;
    // A type registered in code first (under its C++ name) takes its data name now.
    byName_.erase(entry.name);
    entry.name = name;
    byName_[name] = known->second;
    return;
  }
  if (byName_.count(name)) {
    Log::Error("type name registered twice: " + name);
    return;
  }
  entries_.push_back(Entry{name, type, std::move(make), callbacks});
  byName_[std::move(name)] = entries_.size() - 1;
  byType_.emplace(type, entries_.size() - 1);
}

const TypeRegistry::Entry* TypeRegistry::FindByName(std::string_view name) const {
  auto found = byName_.find(std::string(name));
  return found == byName_.end() ? nullptr : &entries_[found->second];
}

const TypeRegistry::Entry* TypeRegistry::FindByType(std::type_index type) const {
  auto found = byType_.find(type);
  return found == byType_.end() ? nullptr : &entries_[found->second];
}

std::string TypeRegistry::NameOf(const Object& object) const {
  if (const Entry* entry = FindByType(typeid(object))) return entry->name;
  return DemangledName(typeid(object).name());
}

std::unique_ptr<Object> TypeRegistry::Create(std::type_index type) const {
  const Entry* entry = FindByType(type);
  return entry ? entry->create() : nullptr;
}

std::string TypeRegistry::DemangledName(const char* mangled) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  return name;
}

}  // namespace engine
