#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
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
    std::uint8_t callbacks = Behaviour::ALL_CALLBACKS;  // a behaviour type's overridden hooks
  };

  static TypeRegistry& Global();

  template <class T>
  void Register(std::string name) {
    Add(std::move(name), typeid(T), [] { return std::unique_ptr<Object>(new T()); },
        CallbacksOf<T>());
  }

  // The per-frame hooks a behaviour type overrides, worked out from the types of its member
  // functions: an inherited Update is still Behaviour's own. A hook that cannot be looked at
  // (not public) counts as overridden.
  template <class T>
  static constexpr std::uint8_t CallbacksOf() {
    if constexpr (!std::is_base_of_v<Behaviour, T>) {
      return 0;
    } else {
      std::uint8_t mask = 0;
      if (!InheritsUpdate<T>()) mask |= Behaviour::UPDATE;
      if (!InheritsLateUpdate<T>()) mask |= Behaviour::LATE_UPDATE;
      if (!InheritsFixedUpdate<T>()) mask |= Behaviour::FIXED_UPDATE;
      return mask;
    }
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
  using Hook = void (Behaviour::*)();
  template <class T>
  static constexpr bool InheritsUpdate() {
    if constexpr (requires { &T::Update; }) {
      return std::is_same_v<decltype(&T::Update), Hook>;
    } else {
      return false;
    }
  }
  template <class T>
  static constexpr bool InheritsLateUpdate() {
    if constexpr (requires { &T::LateUpdate; }) {
      return std::is_same_v<decltype(&T::LateUpdate), Hook>;
    } else {
      return false;
    }
  }
  template <class T>
  static constexpr bool InheritsFixedUpdate() {
    if constexpr (requires { &T::FixedUpdate; }) {
      return std::is_same_v<decltype(&T::FixedUpdate), Hook>;
    } else {
      return false;
    }
  }

  void Add(std::string name, std::type_index type, std::function<std::unique_ptr<Object>()> make,
           std::uint8_t callbacks);

  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::size_t> byName_;
  std::unordered_map<std::type_index, std::size_t> byType_;
};

}  // namespace engine
