/*
 * Lets stored data call component methods by name. Bindings are grouped by method name, and Find
 * picks one by argument kind and receiver type; Has and Invoke both use it and share the same
 * fallback to the form without an argument. On top of that, InvokePersistentCalls hands each
 * stored call to RunCall, which resolves the target object, picks a receiving component, checks it
 * with Has and then invokes it, or returns a reason that gets logged. A method has to be
 * registered before a call names it.
 */
#include "engine/core/MethodRegistry.h"

#include <algorithm>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/platform/Log.h"

namespace engine {

MethodRegistry& MethodRegistry::Global() {
  static MethodRegistry registry;
  return registry;
}

void MethodRegistry::AddBinding(std::string_view method, Binding binding) {
  auto found = byName_.find(method);
  // The key string is built only for a method name not seen before.
  if (found == byName_.end()) found = byName_.try_emplace(std::string(method)).first;
  auto made = std::make_shared<const Binding>(std::move(binding));
  for (auto& existing : found->second) {
    // A name keeps one binding per type and argument kind. Registering the pair again replaces the
    // entry in place, while an Invoke still running the old binding keeps it alive through its own
    // shared_ptr.
    if (existing->type == made->type && existing->kind == made->kind) {
      existing = std::move(made);
      return;
    }
  }
  found->second.push_back(std::move(made));
}

// The result points at the registry's own entry, which a later AddBinding can overwrite, so Invoke
// copies the shared_ptr before it calls.
const std::shared_ptr<const MethodRegistry::Binding>* MethodRegistry::Find(
    const Component& target, std::string_view method, MethodArgumentKind kind) const {
  auto found = byName_.find(method);
  if (found == byName_.end()) return nullptr;
  // The exact type goes first, so a binding made for a derived type wins over one for its base
  // whatever the order of registration.
  const std::type_index exact(typeid(target));
  for (const auto& binding : found->second) {
    if (binding->kind == kind && binding->type == exact) return &binding;
  }
  // Among the remaining matches the earliest registered wins, not the closest base.
  for (const auto& binding : found->second) {
    if (binding->kind == kind && binding->matches(target)) return &binding;
  }
  return nullptr;
}

bool MethodRegistry::Has(const Component& target, std::string_view method,
                         MethodArgumentKind argument) const {
  if (Find(target, method, argument)) return true;
  // Must accept the same calls as Invoke, since RunCall relies on this answer before invoking.
  return argument != MethodArgumentKind::None && Find(target, method, MethodArgumentKind::None);
}

bool MethodRegistry::Invoke(Component& target, std::string_view method,
                            const MethodArgument& argument) const {
  const auto* binding = Find(target, method, argument.kind);
  // Kinds are not converted into each other: an Int argument tries the Int binding, then the None
  // one, and a Float binding is passed by.
  if (!binding && argument.kind != MethodArgumentKind::None) {
    binding = Find(target, method, MethodArgumentKind::None);
  }
  if (!binding) return false;
  // Held for the call: the method may register methods, even replace itself.
  const std::shared_ptr<const Binding> held = *binding;
  return held->call(target, argument);
}

bool MethodRegistry::Invoke(Component& target, std::string_view method) const {
  return Invoke(target, method, MethodArgument::None());
}
bool MethodRegistry::Invoke(Component& target, std::string_view method, bool argument) const {
  return Invoke(target, method, MethodArgument::Of(argument));
}
bool MethodRegistry::Invoke(Component& target, std::string_view method, int argument) const {
  return Invoke(target, method, MethodArgument::Of(argument));
}
bool MethodRegistry::Invoke(Component& target, std::string_view method, float argument) const {
  return Invoke(target, method, MethodArgument::Of(argument));
}
bool MethodRegistry::Invoke(Component& target, std::string_view method,
                            std::string_view argument) const {
  return Invoke(target, method, MethodArgument::Of(argument));
}

void PersistentCall::VisitFields(FieldVisitor& v) {
  v.Field("target", target);
  v.Field("component", component);
  v.Field("method", method);
}

namespace {

std::string ObjectPathOf(const GameObject& object) {
  std::string path = object.name();
  for (const Transform* up = object.transform().parent(); up; up = up->parent()) {
    // Ancestors go in front one by one: for C under B under A the path grows from "C" to "B/C" to
    // "A/B/C".
    path.insert(0, up->gameObject().name() + "/");
  }
  return path;
}

const char* KindSuffix(MethodArgumentKind kind) {
  switch (kind) {
    case MethodArgumentKind::None:
      return "()";
    case MethodArgumentKind::Bool:
      return "(bool)";
    case MethodArgumentKind::Int:
      return "(int)";
    case MethodArgumentKind::Float:
      return "(float)";
    case MethodArgumentKind::String:
      return "(string)";
  }
  return "()";
}

std::string Signature(const PersistentCall& call, MethodArgumentKind kind) {
  std::string text = "\"" + call.method + "\"";
  // A method Play called with an Int reads: "Play" taking (int) or (), which names both forms that
  // were looked for.
  if (kind != MethodArgumentKind::None) {
    text += " taking ";
    text += KindSuffix(kind);
    text += " or ()";
  }
  return text;
}

// Runs one call; the reason it could not, or empty.
std::string RunCall(const PersistentCall& call, const MethodArgument& argument) {
  const MethodRegistry& registry = MethodRegistry::Global();
  GameObject* object = call.target.get();
  if (!object) {
    return call.target.IsMissing() ? "its target object has been destroyed"
                                   : "it has no target object";
  }
  if (call.method.empty()) return "it names no method";
  // A template's components have no world, so a method that asks for world() would fail its
  // assert.
  if (object->isAsset()) {
    return "its target " + object->name() + " is a template, not a scene object";
  }

  Component* receiver = nullptr;
  if (!call.component.empty()) {
    const TypeRegistry::Entry* type = TypeRegistry::Global().FindByName(call.component);
    if (!type) return "unknown component type \"" + call.component + "\"";
    for (const auto& c : object->components()) {
      // The type must match exactly; a component derived from the named type is not picked. The
      // method itself may still come from a base type's binding.
      if (!c->destroyPending() && std::type_index(typeid(*c)) == type->type) {
        receiver = c.get();
        break;
      }
    }
    if (!receiver) return ObjectPathOf(*object) + " has no " + call.component + " component";
    if (!registry.Has(*receiver, call.method, argument.kind)) {
      return "no method " + Signature(call, argument.kind) + " is registered for " + call.component;
    }
  } else {
    for (const auto& c : object->components()) {
      // With no component named, the first one in list order that can take the call receives it,
      // and later ones are not called.
      if (!c->destroyPending() && registry.Has(*c, call.method, argument.kind)) {
        receiver = c.get();
        break;
      }
    }
    if (!receiver) {
      return "no component of " + ObjectPathOf(*object) + " has a registered method " +
             Signature(call, argument.kind);
    }
  }
  registry.Invoke(*receiver, call.method, argument);
  return {};
}

}  // namespace

void InvokePersistentCalls(const std::vector<PersistentCall>& calls, const Component& owner,
                           std::string_view eventName, const MethodArgument& argument) {
  // A called method may destroy the owner (and with it `calls`) outright; stop then.
  const RefBase alive(&owner);
  // The size is read again each round because a called method may change the list.
  for (std::size_t i = 0; alive && i < calls.size(); ++i) {
    const std::string problem = RunCall(calls[i], argument);
    // A call that cannot run is logged and the loop goes on to the next one.
    if (problem.empty()) continue;
    if (!alive) return;
    // For an owner B under A whose first call has no method name, the line starts with "A/B: " and
    // ends with "[0]: it names no method".
    Log::Error(ObjectPathOf(owner.gameObject()) + ": " + TypeRegistry::Global().NameOf(owner) +
               "." + std::string(eventName) + "[" + std::to_string(i) + "]: " + problem);
  }
}

}  // namespace engine
