#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/World.h"

namespace engine {

GameObject::GameObject(std::string name, World* world, std::size_t componentRoom) : world_(world) {
  SetName(std::move(name));
  transform_.gameObject_ = this;
  transform_.awoken_ = true;
  components_.reserve(componentRoom);
  components_.emplace_back(&transform_);
  // Scene objects get their reference cell now rather than on the first reference, which may
  // come in the middle of play; a template's objects wait, since few of them are ever named.
  if (world_) Slot();
}

GameObject::~GameObject() {
  // The Transform is a member, not owned through the list.
  components_.front().release();
}

void GameObject::RefreshActiveInHierarchy() {
  const Transform* parent = transform().parent_;
  activeInHierarchy_ = activeSelf_ && (!parent || parent->gameObject_->activeInHierarchy_);
  for (Transform* child : transform().children_) child->gameObject_->RefreshActiveInHierarchy();
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  bool wasActive = activeInHierarchy_;
  activeSelf_ = active;
  RefreshActiveInHierarchy();
  bool nowActive = activeInHierarchy_;
  if (world_ && wasActive != nowActive) ChangeActiveInHierarchy(nowActive);
}

void GameObject::ChangeActiveInHierarchy(bool nowActive) {
  // Before the components' OnDisable, which may switch the object straight back on: the
  // systems hear of it either way (its routines end).
  if (!nowActive) world_->ObjectDeactivated(*this);
  // Components may add components or children while they wake; walk by index.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (c->destroyPending_) continue;
    if (nowActive) {
      if (!c->awoken_) {
        world_->AwakeComponent(*c);
      } else if (!c->isBehaviour_ || static_cast<Behaviour*>(c)->enabled()) {
        c->SendEnable();
      }
    } else if (c->awoken_) {
      c->SendDisable();
    }
    // A callback may have switched this object again; its own SetActive handled the rest.
    if (activeInHierarchy() != nowActive) return;
  }
  for (std::size_t i = 0; i < transform().children_.size(); ++i) {
    GameObject& child = transform().children_[i]->gameObject();
    if (child.activeSelf_) child.ChangeActiveInHierarchy(nowActive);
  }
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
  Component* added = component.get();
  added->gameObject_ = this;
  components_.push_back(std::move(component));
  if (world_) {
    world_->RegisterComponent(*added);
    world_->AwakeComponent(*added);
  }
  return added;
}

void GameObject::RemoveComponent(Component* component) {
  auto found = std::find_if(components_.begin(), components_.end(),
                            [&](const auto& c) { return c.get() == component; });
  if (found != components_.end()) components_.erase(found);
}

}  // namespace engine
