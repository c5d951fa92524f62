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
  // Copying a level asks this once per component, and hashing a type_index hashes the type's
  // whole mangled name. Most questions are about a few types, so the last answers are kept,
  // keyed by the address of the type's name (one address is one type; the same type seen
  // through another address only misses). Indices, not pointers: entries_ may grow.
  struct Answer {
    const TypeRegistry* registry = nullptr;
    const char* name = nullptr;
    std::size_t index = 0;
  };
  constexpr std::size_t SLOTS = 64;
  thread_local Answer answers[SLOTS];
  const char* name = type.name();
  Answer& answer = answers[(reinterpret_cast<std::uintptr_t>(name) >> 3) % SLOTS];
  if (answer.registry == this && answer.name == name) return &entries_[answer.index];
  auto found = byType_.find(type);
  if (found == byType_.end()) return nullptr;
  answer = {this, name, found->second};
  return &entries_[found->second];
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
