#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace engine {

class FieldVisitor;

// What a bound method takes.
enum class MethodArgumentKind : int { None, Bool, Int, Float, String };

// The value handed to a bound method; only the member matching `kind` is read.
struct MethodArgument {
  MethodArgumentKind kind = MethodArgumentKind::None;
  bool boolValue = false;
  int intValue = 0;
  float floatValue = 0;
  std::string_view stringValue;

  static MethodArgument None() { return {}; }
  static MethodArgument Of(bool value) {
    MethodArgument a;
    a.kind = MethodArgumentKind::Bool;
    a.boolValue = value;
    return a;
  }
  static MethodArgument Of(int value) {
    MethodArgument a;
    a.kind = MethodArgumentKind::Int;
    a.intValue = value;
    return a;
  }
  static MethodArgument Of(float value) {
    MethodArgument a;
    a.kind = MethodArgumentKind::Float;
    a.floatValue = value;
    return a;
  }
  static MethodArgument Of(std::string_view value) {
    MethodArgument a;
    a.kind = MethodArgumentKind::String;
    a.stringValue = value;
    return a;
  }
};

// Methods that data may name: a button's JSON says which method of which component it calls,
// and this table turns the name back into code. A game registers its own methods at start-up:
//
//   MethodRegistry::Global().Register<UIManager>("StartGameplayButtonPressed",
//                                                &UIManager::StartGameplayButtonPressed);
//
// A method is found for a component of the registered type or of any type derived from it.
class MethodRegistry {
 public:
  static MethodRegistry& Global();

  // Registering the same type, name and signature again replaces the earlier method.
  template <class T>
  void Register(std::string_view method, void (T::*member)()) {
    Add<T>(method, MethodArgumentKind::None,
           [member](T& target, const MethodArgument&) { (target.*member)(); });
  }
  template <class T>
  void Register(std::string_view method, void (T::*member)(bool)) {
    Add<T>(method, MethodArgumentKind::Bool,
           [member](T& target, const MethodArgument& a) { (target.*member)(a.boolValue); });
  }
  template <class T>
  void Register(std::string_view method, void (T::*member)(int)) {
    Add<T>(method, MethodArgumentKind::Int,
           [member](T& target, const MethodArgument& a) { (target.*member)(a.intValue); });
  }
  template <class T>
  void Register(std::string_view method, void (T::*member)(float)) {
    Add<T>(method, MethodArgumentKind::Float,
           [member](T& target, const MethodArgument& a) { (target.*member)(a.floatValue); });
  }
  template <class T>
  void Register(std::string_view method, void (T::*member)(const std::string&)) {
    Add<T>(method, MethodArgumentKind::String, [member](T& target, const MethodArgument& a) {
      (target.*member)(std::string(a.stringValue));
    });
  }

  // Calls the named method on the target; false (and nothing happens) when no method of that
  // name and signature is registered for the target's type or a base of it. A call with an
  // argument falls back to a method of that name taking none, so a toggle may call a plain
  // "PlayClickSound". Among several matching registrations the target's exact type wins, then
  // the one registered first.
  bool Invoke(Component& target, std::string_view method) const;
  bool Invoke(Component& target, std::string_view method, bool argument) const;
  bool Invoke(Component& target, std::string_view method, int argument) const;
  bool Invoke(Component& target, std::string_view method, float argument) const;
  bool Invoke(Component& target, std::string_view method, std::string_view argument) const;
  // A string literal would otherwise pass as a bool.
  bool Invoke(Component& target, std::string_view method, const char* argument) const {
    return Invoke(target, method, std::string_view(argument));
  }
  bool Invoke(Component& target, std::string_view method, const MethodArgument& argument) const;

  // Whether Invoke with an argument of this kind would find a method.
  bool Has(const Component& target, std::string_view method,
           MethodArgumentKind argument = MethodArgumentKind::None) const;

 private:
  struct Binding {
    std::type_index type;
    MethodArgumentKind kind;
    bool (*matches)(const Component&);
    // Casts and calls; false when the target is not of the bound type.
    std::function<bool(Component&, const MethodArgument&)> call;
  };
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>{}(name);
    }
  };

  template <class T, class F>
  void Add(std::string_view method, MethodArgumentKind kind, F invoke) {
    static_assert(std::is_base_of_v<Component, T>, "methods are bound on components");
    Binding binding{typeid(T), kind,
                    [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; },
                    [invoke](Component& c, const MethodArgument& a) {
                      auto* target = dynamic_cast<T*>(&c);
                      if (!target) return false;
                      invoke(*target, a);
                      return true;
                    }};
    AddBinding(method, std::move(binding));
  }
  void AddBinding(std::string_view method, Binding binding);
  const std::shared_ptr<const Binding>* Find(const Component& target, std::string_view method,
                                             MethodArgumentKind kind) const;

  // Shared so that a running method stays alive when a registration replaces it meanwhile.
  std::unordered_map<std::string, std::vector<std::shared_ptr<const Binding>>, NameHash,
                     std::equal_to<>>
      byName_;
};

// A call that data attaches to a control's event: a method of a component on a target object.
// In JSON:
//
//   {"target": {"ref": "UI"}, "component": "UIManager", "method": "StartGameplayButtonPressed"}
//
// "component" (a registered component type name) is optional; without it the first component
// of the target that has the method is called. The component is picked when the call runs, so
// a copy of a template calls the copy of its target.
struct PersistentCall {
  Ref<GameObject> target;
  std::string component;
  std::string method;

  void VisitFields(FieldVisitor& v);
};

// Runs the calls in order on behalf of `owner` (the control). A call that cannot run logs one
// error naming the owner's object path, the event and the call, and the others still run.
void InvokePersistentCalls(const std::vector<PersistentCall>& calls, const Component& owner,
                           std::string_view eventName, const MethodArgument& argument = {});

}  // namespace engine
