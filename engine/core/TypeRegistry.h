#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

// The component and asset types that data can name. Assets say `"type": "Key"`; cloning a
// template makes a fresh object of each component's dynamic type through the same table.
class TypeRegistry {
 public:
  struct Entry {
    std::string name;
    std::type_index type;
    std::function<std::unique_ptr<Object>()> create;
  };

  static TypeRegistry& Global();

  template <class T>
  void Register(std::string name) {
    Add(std::move(name), typeid(T), [] { return std::unique_ptr<Object>(new T()); });
  }
  // Registers T under its C++ name unless it is known already, so that any component added in
  // code can be cloned.
  template <class T>
  void Ensure() {
    if (!FindByType(typeid(T))) Register<T>(DemangledName(typeid(T).name()));
  }

  const Entry* FindByName(std::string_view name) const;
  const Entry* FindByType(std::type_index type) const;
  // The registered name of an object's dynamic type, or its C++ name when unregistered.
  std::string NameOf(const Object& object) const;
  std::unique_ptr<Object> Create(std::type_index type) const;

  static std::string DemangledName(const char* mangled);

 private:
  void Add(std::string name, std::type_index type, std::function<std::unique_ptr<Object>()> make);

  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> byName_;
  std::unordered_map<std::type_index, std::size_t> byType_;
};

}  // namespace engine
