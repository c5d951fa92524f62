#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/internal/Scene.h"

// Following the game: where each collider belongs and how it is placed, read again from the
// transforms and fields before every step and query.

namespace engine::physics_internal {

namespace {

constexpr std::uint64_t NOT_BELOW = ~std::uint64_t{0};

// Identity of the ancestors: changes when the object (or an ancestor) gets a new parent.
std::uintptr_t ChainOf(const Transform* transform) {
  std::uintptr_t chain = 0;
  for (const Transform* t = transform->parent(); t; t = t->parent()) {
    chain = chain * 31u + reinterpret_cast<std::uintptr_t>(t);
  }
  return chain;
}

// Changes when anything from the transform up to (not including) `top` moves or is reparented;
// NOT_BELOW once `top` is no longer an ancestor.
std::uint64_t VersionBelow(const Transform* transform, const Transform* top) {
  std::uint64_t sum = 0;
  for (const Transform* t = transform; t; t = t->parent()) {
    if (t == top) return sum;
    sum = sum * 1000003u + t->localVersion() + reinterpret_cast<std::uintptr_t>(t);
  }
  return NOT_BELOW;
}

Vector3 WorldCenter(const Transform& transform, Vector3 center, Vector3 lossyScale,
                    Quaternion rotation) {
  return transform.position() + rotation * Scale(center, lossyScale);
}

}  // namespace

void Scene::Sync(bool full) {
  if (!pending_.empty()) {
    for (ColliderEntry* entry : pending_) {
      entry->pending = false;
      if (!entry->placed) {
        Place(*entry);
      } else if (FindOwner(*entry) != entry->owner) {
        Replace(*entry);
      }
    }
    pending_.clear();
  }
  for (auto& body : bodies_) SyncBody(*body);
  // Replacing changes the lists being walked, so it waits until after the walk.
  replace_.clear();
  for (Watch& watch : watch_) {
    std::uint64_t version = watch.transform->hierarchyVersion();
    if (version == watch.version && !(full && Edited(*watch.entry))) continue;
    SyncStandalone(*watch.entry, watch, version);
  }
  for (auto& body : bodies_) {
    for (ColliderEntry* member : body->members) SyncMember(*member, full);
  }
  for (ColliderEntry* entry : replace_) Replace(*entry);
  replace_.clear();
  for (auto& body : bodies_) {
    if (body->compoundDirty) RebuildCompound(*body);
  }
  retiredShapes_.clear();
  for (auto& joint : joints_) {
    if (joint->joint->connectedBody.get() != joint->connectedRef) jointsDirty_ = true;
  }
  if (jointsDirty_) ResolveJoints();
}

bool Scene::Edited(const ColliderEntry& entry) {
  const Collider& collider = *entry.collider;
  return collider.isTrigger != entry.trigger || collider.center != entry.center ||
         FieldsOf(collider) != entry.fields;
}

void Scene::SyncBody(BodyEntry& body) {
  SyncProperties(body);
  body.placementChanged = false;
  std::uint64_t version = body.transform->hierarchyVersion();
  if (body.hasMovePosition || body.hasMoveRotation) {
    Vector3 position = body.hasMovePosition ? body.movePosition : body.transform->position();
    Quaternion rotation = body.hasMoveRotation ? body.moveRotation : body.transform->rotation();
    SetBodyWorld(body, position, rotation, !body.kinematic);
    if (!body.kinematic) body.body->activate(true);
    body.version = version;
  } else if (version != body.version) {
    // Moved by the game: a kinematic body travels there during the step, a dynamic one jumps.
    body.version = version;
    body.placementChanged = true;
    SetBodyWorld(body, body.transform->position(), body.transform->rotation(), !body.kinematic);
    if (!body.kinematic) body.body->activate(true);
  }
}

void Scene::SyncStandalone(ColliderEntry& entry, Watch& watch, std::uint64_t version) {
  const Collider& collider = *entry.collider;
  if (collider.isTrigger != entry.trigger) {
    replace_.push_back(&entry);
    return;
  }
  if (version != watch.version) {
    std::uintptr_t chain = ChainOf(entry.transform);
    if (chain != entry.chain) {
      entry.chain = chain;
      if (FindOwner(entry) != entry.owner) {  // a new ancestor with a body
        replace_.push_back(&entry);
        return;
      }
    }
    watch.version = version;
  }
  entry.center = collider.center;
  entry.fields = FieldsOf(collider);
  Vector3 lossyScale = entry.transform->lossyScale();
  Quaternion rotation = entry.transform->rotation();
  btCollisionObject& object = *entry.object;
  object.setWorldTransform(btTransform(
      ToBt(rotation), ToBt(WorldCenter(*entry.transform, entry.center, lossyScale, rotation))));
  ShapeSize size = SizeOf(collider, lossyScale);
  if (size != entry.size) {
    // A new shape needs new collision algorithms: take the object out and put it back.
    entry.size = size;
    world_->removeCollisionObject(&object);
    retiredShapes_.push_back(std::move(entry.shape));
    entry.shape = MakeShape(collider.shapeType(), size);
    object.setCollisionShape(entry.shape.get());
    world_->addCollisionObject(&object, ALL_GROUPS, ALL_GROUPS);
  } else {
    world_->updateSingleAabb(&object);
  }
  if (!entry.trigger) WakeTouching(&object);
}

void Scene::SyncMember(ColliderEntry& entry, bool full) {
  const Collider& collider = *entry.collider;
  BodyEntry& body = *entry.owner;
  std::uint64_t below = VersionBelow(entry.transform, body.transform);
  if (below == NOT_BELOW || (full && collider.isTrigger != entry.trigger)) {
    replace_.push_back(&entry);  // moved out from under its body, or became a trigger
    return;
  }
  bool moved = below != entry.version;
  bool edited = full && (collider.center != entry.center || FieldsOf(collider) != entry.fields);
  if (!moved && !edited && !body.placementChanged) return;
  entry.version = below;
  entry.center = collider.center;
  entry.fields = FieldsOf(collider);
  Vector3 lossyScale = entry.transform->lossyScale();
  ShapeSize size = SizeOf(collider, lossyScale);
  bool resized = size != entry.size;
  if (resized) {
    entry.size = size;
    retiredShapes_.push_back(std::move(entry.shape));
    entry.shape = MakeShape(collider.shapeType(), size);
    body.compoundDirty = true;
  }
  if ((moved || edited || resized) && ComputeMemberPlacement(entry, lossyScale)) {
    body.compoundDirty = true;
  }
}

// --- placing ---

Rigidbody* Scene::RegisteredBodyOn(const GameObject& object) {
  for (const auto& component : object.components()) {
    if (auto* body = dynamic_cast<Rigidbody*>(component.get()); body && body->entry_) return body;
  }
  return nullptr;
}

BodyEntry* Scene::FindOwner(const ColliderEntry& entry) const {
  for (const Transform* t = entry.transform; t; t = t->parent()) {
    if (Rigidbody* body = RegisteredBodyOn(t->gameObject())) return body->entry_;
  }
  return nullptr;
}

void Scene::Place(ColliderEntry& entry) {
  const Collider& collider = *entry.collider;
  entry.owner = FindOwner(entry);
  entry.trigger = collider.isTrigger;
  entry.center = collider.center;
  entry.fields = FieldsOf(collider);
  entry.chain = ChainOf(entry.transform);
  Vector3 lossyScale = entry.transform->lossyScale();
  entry.size = SizeOf(collider, lossyScale);
  // A compound may still point at the old shape until it is rebuilt at the end of the sync.
  if (entry.shape) retiredShapes_.push_back(std::move(entry.shape));
  entry.shape = MakeShape(collider.shapeType(), entry.size);
  entry.standalone = entry.trigger || !entry.owner;
  entry.tag = ObjectTag{entry.owner, &entry, entry.trigger};
  if (entry.standalone) {
    entry.watchIndex = watch_.size();
    watch_.push_back({entry.transform, entry.transform->hierarchyVersion(), &entry});
    entry.object = std::make_unique<btCollisionObject>();
    entry.object->setCollisionShape(entry.shape.get());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (entry.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    entry.object->setCollisionFlags(flags);
    entry.object->setUserPointer(&entry.tag);
    Quaternion rotation = entry.transform->rotation();
    entry.object->setWorldTransform(btTransform(
        ToBt(rotation), ToBt(WorldCenter(*entry.transform, entry.center, lossyScale, rotation))));
    entry.object->forceActivationState(ISLAND_SLEEPING);
    world_->addCollisionObject(entry.object.get(), ALL_GROUPS, ALL_GROUPS);
  } else {
    entry.version = VersionBelow(entry.transform, entry.owner->transform);
    ComputeMemberPlacement(entry, lossyScale);
    entry.owner->members.push_back(&entry);
    entry.owner->compoundDirty = true;
  }
  entry.placed = true;
}

void Scene::Unplace(ColliderEntry& entry) {
  if (!entry.placed) return;
  if (entry.standalone) {
    if (!entry.trigger) WakeTouching(entry.object.get());
    world_->removeCollisionObject(entry.object.get());
    entry.object.reset();
    std::size_t index = entry.watchIndex;
    watch_[index] = watch_.back();
    watch_[index].entry->watchIndex = index;
    watch_.pop_back();
  } else {
    std::erase(entry.owner->members, &entry);
    entry.owner->compoundDirty = true;
  }
  entry.placed = false;
  entry.standalone = false;
  entry.owner = nullptr;
  entry.tag = ObjectTag{};
}

void Scene::Replace(ColliderEntry& entry) {
  Unplace(entry);
  Place(entry);
}

bool Scene::ComputeMemberPlacement(ColliderEntry& entry, Vector3 lossyScale) {
  const Transform& bodyTransform = *entry.owner->transform;
  Vector3 position;
  Quaternion rotation;
  if (entry.transform == &bodyTransform) {
    // Exact, so that a moving body never sees float noise as a change of its shape.
    position = Scale(entry.center, lossyScale);
  } else {
    Quaternion toBody = Inverse(bodyTransform.rotation());
    Quaternion worldRotation = entry.transform->rotation();
    Vector3 worldPosition = WorldCenter(*entry.transform, entry.center, lossyScale, worldRotation);
    position = toBody * (worldPosition - bodyTransform.position());
    rotation = Normalized(toBody * worldRotation);
  }
  bool changed = position != entry.localPosition || !ExactlyEqual(rotation, entry.localRotation);
  entry.localPosition = position;
  entry.localRotation = rotation;
  return changed;
}

// --- bodies ---

}  // namespace engine::physics_internal
