/*
 * Sends a component's enable and disable steps to its hooks and keeps the world's per-frame lists
 * matching. SetEnabled leads to SendEnable or SendDisable, which run the hook first and then have
 * the world relist the behaviour.
 */
#include <cassert>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

Transform& Component::transform() const { return gameObject_->transform(); }

World& Component::world() const {
  assert(gameObject_->world() && "a template's component has no world");
  return *gameObject_->world();
}

bool Component::InWorld() const { return gameObject_ && gameObject_->world(); }

bool Component::CompareTag(std::string_view tag) const { return gameObject_->CompareTag(tag); }

void Component::SendEnable() {
  if (enableSent_) return;
  // Set before the hook runs, so a SendEnable reached from inside OnEnable returns at once.
  enableSent_ = true;
  OnEnable();
  if (isBehaviour_ && InWorld()) {
    auto& behaviour = static_cast<Behaviour&>(*this);
    world().QueueStart(behaviour);
    world().Relist(behaviour);
  }
}

void Component::SendDisable() {
  if (!enableSent_) return;
  enableSent_ = false;
  OnDisable();
  if (isBehaviour_ && InWorld()) world().Relist(static_cast<Behaviour&>(*this));
}

void Behaviour::SetUpdating(bool updating) {
  if (updating_ == updating) return;
  updating_ = updating;
  if (InWorld()) world().Relist(*this);
}

void Behaviour::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Here only the flag changes; for an awoken behaviour, the object's next activation reads it and
  // decides whether to send OnEnable.
  if (!awoken() || !gameObject().activeInHierarchy()) return;
  if (enabled) {
    SendEnable();
  } else {
    SendDisable();
  }
}

bool Behaviour::isActiveAndEnabled() const {
  return enabled_ && gameObject().activeInHierarchy();
}

}  // namespace engine
