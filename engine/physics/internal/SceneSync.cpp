#include <algorithm>
#include <bit>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/internal/Scene.h"

// Following the game: the transforms it moved (the world's moved list, fed by the transforms the
// scene watches), the collider fields it wrote, and where each collider belongs.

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
// NOT_BELOW once `top` is no longer an ancestor. A member's shape sits still in its body's frame
// while only the body moves, and this tells the two apart without float noise.
std::uint64_t VersionBelow(const Transform* transform, const Transform* top) {
  std::uint64_t sum = 0;
  for (const Transform* t = transform; t; t = t->parent()) {
    if (t == top) return sum;
    sum = sum * 1000003u + t->localVersion() + reinterpret_cast<std::uintptr_t>(t);
  }
  return NOT_BELOW;
}

bool SameBits(Vector3 a, Vector3 b) {
  for (int i = 0; i < 3; ++i) {
    if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i])) return false;
  }
  return true;
}

Vector3 WorldCenter(const Transform& transform, Vector3 center, Vector3 lossyScale,
                    Quaternion rotation) {
  return transform.position() + rotation * Scale(center, lossyScale);
}

void PlacementOf(const ColliderEntry& entry, Vector3 lossyScale, Vector3& middle,
                 Quaternion& rotation) {
  rotation = entry.transform()->rotation();
  middle = WorldCenter(*entry.transform(), entry.collider->center, lossyScale, rotation);
}

btTransform ObjectPlacement(const ColliderEntry& entry, Vector3 lossyScale) {
  Vector3 middle;
  Quaternion rotation;
  PlacementOf(entry, lossyScale, middle, rotation);
  return btTransform(ToBt(rotation), ToBt(middle));
}

}  // namespace

bool QueryFilter::MaySee(const ColliderEntry& entry) const {
  if (entry.trigger && !hitTriggers) return false;
  int layer = entry.collider->gameObject().layer;
  return layer >= 0 && layer < 32 && ((static_cast<unsigned>(layerMask) >> layer) & 1u);
}

bool QueryFilter::MaySee(const BodyEntry& body) const {
  for (const ColliderEntry* member : body.members) {
    if (MaySee(*member)) return true;
  }
  return false;
}

void Scene::Sync() {
  SyncFor(nullptr);
}

void Scene::Sync(const QueryFilter& query) {
  SyncFor(&query);
}

void Scene::SyncFor(const QueryFilter* query) {
  // Moves first: whatever is placed afterwards reads its transform as it is now already.
  gameWorld_.DrainMovedTransforms(
      [this, query](Transform& transform) { TransformMoved(transform, query); });
  PollMoves(query);
  SyncStale(query);
  PlacePending();
  ApplyEdits();
  for (auto& body : bodies_) {
    // A kinematic body out of the query's sight keeps its moved flag for a later sync; one that
    // is about to change (its kind or its shape) is brought up to date at once.
    if (query && body->polled && !body->inSight && body->rigidbody->isKinematic_ &&
        !body->compoundDirty) {
      continue;
    }
    SyncBody(*body);
  }
  // Replacing changes the lists walked above, so it waits until after them.
  for (ColliderEntry* entry : replace_) Replace(*entry);
  replace_.clear();
  for (auto& body : bodies_) {
    if (body->compoundDirty) RebuildCompound(*body);
  }
  for (SharedShape* shape : retiredShapes_) shapes_.Release(shape);
  retiredShapes_.clear();
  RefitGroups();
  for (auto& joint : joints_) {
    if (joint->joint->connectedBody.get() != joint->connectedRef) jointsDirty_ = true;
  }
  if (jointsDirty_) ResolveJoints();
}

// --- moves ---

void Scene::TransformMoved(Transform& transform, const QueryFilter* query) {
  for (const auto& component : transform.gameObject().components()) {
    switch (component->followerTag()) {
      case Collider::FOLLOWER_TAG:
        // Polled ones are looked at in PollMoves, once, whoever else watches the transform.
        if (auto* entry = static_cast<Collider&>(*component).entry_; entry && !entry->polled) {
          ColliderMoved(*entry, query);
        }
        break;
      case Rigidbody::FOLLOWER_TAG:
        if (auto* entry = static_cast<Rigidbody&>(*component).entry_; entry && !entry->polled) {
          BodyMoved(*entry);
        }
        break;
      default:
        break;
    }
  }
}

void Scene::ColliderMoved(ColliderEntry& entry, const QueryFilter* query) {
  // A pending collider is placed afresh later in this sync.
  if (!entry.placed || entry.pending) return;
  if (entry.grouped) LeaveGroup(entry);
  std::uintptr_t chain = ChainOf(entry.transform());
  if (chain != entry.chain) {
    entry.chain = chain;
    if (FindOwner(entry) != entry.owner) {  // reparented under a body, or out from under one
      replace_.push_back(&entry);
      return;
    }
  }
  if (!entry.standalone) {
    SyncMember(entry, false);
  } else if (query && !query->MaySee(entry)) {
    if (!entry.stale) {
      entry.stale = true;
      stale_.push_back(&entry);
    }
  } else {
    SyncStandalone(entry);
  }
}

void Scene::PollMoves(const QueryFilter* query) {
  // Out of a query's sight they wait: the version they were last seen at still tells the move.
  for (BodyEntry* body : polledBodies_) {
    body->inSight = !query || query->MaySee(*body);
    if (!body->inSight) continue;
    std::uint64_t version = body->transform->hierarchyVersion();
    if (version == body->seenVersion) continue;
    body->seenVersion = version;
    BodyMoved(*body);
  }
  // ColliderMoved only queues replacements (Replace runs after the bodies), so the list holds.
  for (ColliderEntry* entry : polledColliders_) {
    bool seen = !query || (entry->standalone ? query->MaySee(*entry) : entry->owner->inSight);
    if (!seen) continue;
    std::uint64_t version = entry->transform()->hierarchyVersion();
    if (version == entry->seenVersion) continue;
    entry->seenVersion = version;
    ColliderMoved(*entry, query);
  }
}

// Either looked at (on the list, not watched) or watched; an entry taken off the list without
// being watched again (Unplace) is neither until it is placed.
Transform* TransformOf(const ColliderEntry& entry) {
  return entry.transform();
}
Transform* TransformOf(const BodyEntry& body) {
  return body.transform;
}

template <class Entry>
void SetPolledIn(std::vector<Entry*>& list, Entry& entry, bool polled) {
  if (entry.polled == polled && entry.watching != polled) return;
  if (polled) {
    if (!entry.polled) list.push_back(&entry);
    entry.seenVersion = TransformOf(entry)->hierarchyVersion();
    if (entry.watching) TransformOf(entry)->UnwatchMoves();
  } else {
    if (entry.polled) std::erase(list, &entry);
    if (!entry.watching) TransformOf(entry)->WatchMoves();
  }
  entry.polled = polled;
  entry.watching = !polled;
}

void Scene::SetPolled(ColliderEntry& entry, bool polled) {
  SetPolledIn(polledColliders_, entry, polled);
}

void Scene::SetPolled(BodyEntry& body, bool polled) {
  SetPolledIn(polledBodies_, body, polled);
}

void Scene::SyncStale(const QueryFilter* query) {
  for (std::size_t i = 0; i < stale_.size();) {
    ColliderEntry& entry = *stale_[i];
    if (query && !query->MaySee(entry)) {
      ++i;
      continue;
    }
    entry.stale = false;
    stale_[i] = stale_.back();
    stale_.pop_back();
    // Placed afresh or moved into a body since it waited: nothing left to follow.
    if (entry.placed && entry.standalone && !entry.pending) SyncStandalone(entry);
  }
}

void Scene::BodyMoved(BodyEntry& body) {
  if (body.wroteBack) {
    body.wroteBack = false;
    // Back for the step's own write; only a move by the game since then needs following.
    const Transform& t = *body.transform;
    if (t.position() == body.writtenPosition && ExactlyEqual(t.rotation(), body.writtenRotation)) {
      return;
    }
  }
  body.moved = true;
}

void Scene::SyncBody(BodyEntry& body) {
  SyncProperties(body);
  bool requested = body.hasMovePosition || body.hasMoveRotation;
  if (!requested && !body.moved) return;
  body.moved = false;
  // A requested move wins over the transform. Moved by the game, a kinematic body travels there
  // during the step; a dynamic one jumps.
  Vector3 position = body.hasMovePosition ? body.movePosition : body.transform->position();
  Quaternion rotation = body.hasMoveRotation ? body.moveRotation : body.transform->rotation();
  SetBodyWorld(body, position, rotation, !body.kinematic);
  if (!body.kinematic) body.body->activate(true);
}

// --- edits ---

void Scene::ApplyEdits() {
  if (edited_.empty()) return;
  for (ColliderEntry* entry : edited_) {
    entry->edited = false;
    if (!entry->placed) continue;
    if (entry->collider->isTrigger != entry->trigger) {
      replace_.push_back(entry);  // a trigger turning solid or back changes how it is placed
    } else if (entry->standalone) {
      if (entry->grouped) LeaveGroup(*entry);
      SyncStandalone(*entry);
    } else {
      SyncMember(*entry, true);
    }
  }
  edited_.clear();
}

void Scene::SyncStandalone(ColliderEntry& entry) {
  Vector3 lossyScale = entry.transform()->lossyScale();
  btCollisionObject& object = *entry.object;
  object.setWorldTransform(ObjectPlacement(entry, lossyScale));
  if (Reshape(entry, SizeOf(*entry.collider, lossyScale))) {
    // A new shape needs new collision algorithms: take the object out and put it back.
    RemoveStandaloneObject(object);
    object.setCollisionShape(entry.shape->shape.get());
    AddStandaloneObject(object);
  } else {
    world_->updateSingleAabb(&object);
  }
  if (!entry.trigger) WakeTouching(&object);
}

void Scene::SyncMember(ColliderEntry& entry, bool edited) {
  BodyEntry& body = *entry.owner;
  std::uint64_t below = VersionBelow(entry.transform(), body.transform);
  if (below == NOT_BELOW) {
    replace_.push_back(&entry);  // moved out from under its body
    return;
  }
  bool shifted = below != entry.member->version;
  entry.member->version = below;
  // The body's own scale may have changed with it, so the scale is checked on every move; the
  // size follows from it and from the collider's fields, whose writes come as edits.
  Vector3 lossyScale = entry.transform()->lossyScale();
  bool resized = false;
  if (edited || !SameBits(lossyScale, entry.member->sizedScale)) {
    resized = Reshape(entry, SizeOf(*entry.collider, lossyScale));
    entry.member->sizedScale = lossyScale;
  }
  if (resized) body.compoundDirty = true;
  if ((shifted || edited || resized) && ComputeMemberPlacement(entry, lossyScale)) {
    body.compoundDirty = true;
  }
}

bool Scene::ComputeMemberPlacement(ColliderEntry& entry, Vector3 lossyScale) {
  const Transform& bodyTransform = *entry.owner->transform;
  Vector3 center = entry.collider->center;
  Vector3 position;
  Quaternion rotation;
  if (entry.transform() == &bodyTransform) {
    // Exact, so that a moving body never sees float noise as a change of its shape.
    position = Scale(center, lossyScale);
  } else {
    Quaternion toBody = Inverse(bodyTransform.rotation());
    Quaternion worldRotation = entry.transform()->rotation();
    Vector3 worldPosition = WorldCenter(*entry.transform(), center, lossyScale, worldRotation);
    position = toBody * (worldPosition - bodyTransform.position());
    rotation = Normalized(toBody * worldRotation);
  }
  MemberPlacement& placement = *entry.member;
  bool changed =
      position != placement.localPosition || !ExactlyEqual(rotation, placement.localRotation);
  placement.localPosition = position;
  placement.localRotation = rotation;
  return changed;
}

// --- placing ---

void Scene::PlacePending() {
  // A batch this large is a level or a large template coming in.
  constexpr std::size_t STILL_BATCH = 32;
  if (pending_.empty()) return;
  auto place = [this](ColliderEntry& entry) {
    entry.pending = false;
    if (!entry.placed) {
      Place(entry);
    } else if (FindOwner(entry) != entry.owner) {
      Replace(entry);
    }
  };
  // Bullet's bounding-volume tree grows into a long chain, with inserts (and later ray tests)
  // as slow as the chain is long, when colliders come in the order they stand along a line: a
  // level's keys. Placed in bit-reversed order, halves before quarters before eighths, they make
  // a balanced tree. In a large batch, the colliders on no body (a level's keys) skip the inserts
  // altogether: their tree is built at once, see AddStillObjects.
  std::size_t count = pending_.size();
  batchingStill_ = count >= STILL_BATCH;
  int bits = 0;
  while ((std::size_t{1} << bits) < count) ++bits;
  for (std::size_t k = 0; k < (std::size_t{1} << bits); ++k) {
    std::size_t i = 0;
    for (int b = 0; b < bits; ++b) i |= ((k >> b) & 1u) << (bits - 1 - b);
    if (i < count) place(*pending_[i]);
  }
  pending_.clear();
  if (batchingStill_) {
    // A level's worth of room, not needed again until the next level; the usual few stay.
    std::vector<ColliderEntry*>().swap(pending_);
    pending_.reserve(STILL_BATCH);
  }
  batchingStill_ = false;
  MakeGroup();
  AddStillObjects(*broadphase_, stillBatch_, WITHOUT_BODY);
  // A level's worth of room, not needed again until the next level.
  std::vector<StillObject>().swap(stillBatch_);
}

Rigidbody* Scene::RegisteredBodyOn(const GameObject& object) {
  for (const auto& component : object.components()) {
    if (auto* body = ComponentCast<Rigidbody>(component.get()); body && body->entry_) return body;
  }
  return nullptr;
}

BodyEntry* Scene::FindOwner(const ColliderEntry& entry) const {
  for (const Transform* t = entry.transform(); t; t = t->parent()) {
    if (Rigidbody* body = RegisteredBodyOn(t->gameObject())) return body->entry_;
  }
  return nullptr;
}

bool Scene::Reshape(ColliderEntry& entry, const ShapeSize& size) {
  if (entry.shape && entry.shape->size == size) return false;
  SharedShape* shape = shapes_.Acquire(entry.collider->shapeType(), size);
  if (shape == entry.shape) {  // a size no comparison matches, as before
    shapes_.Release(shape);
    return false;
  }
  // A compound may still point at the old shape until it is rebuilt at the end of the sync.
  if (entry.shape) retiredShapes_.push_back(entry.shape);
  entry.shape = shape;
  return true;
}

void Scene::Place(ColliderEntry& entry) {
  const Collider& collider = *entry.collider;
  entry.owner = FindOwner(entry);
  entry.trigger = collider.isTrigger;
  entry.chain = ChainOf(entry.transform());
  Vector3 lossyScale = entry.transform()->lossyScale();
  Reshape(entry, SizeOf(collider, lossyScale));
  entry.standalone = entry.trigger || !entry.owner;
  if (batchingStill_ && !entry.trigger && !entry.owner) {
    // Joins the batch's group (MakeGroup), under the id its own object would have taken.
    Vector3 middle;
    Quaternion rotation;
    PlacementOf(entry, lossyScale, middle, rotation);
    groupBatch_.push_back({&entry, middle, ++broadphase_->m_gid, rotation, {}});
    SetPolled(entry, false);
  } else if (entry.standalone) {
    entry.object = NewObject();
    btCollisionObject& object = *entry.object;
    object.setCollisionShape(entry.shape->shape.get());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (entry.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    object.setCollisionFlags(flags);
    object.setUserPointer(&entry);
    object.setUserIndex(COLLIDER_OBJECT);
    object.setWorldTransform(ObjectPlacement(entry, lossyScale));
    object.forceActivationState(ISLAND_SLEEPING);
    AddStandaloneObject(object);
    if (entry.owner) entry.owner->riders.push_back(&entry);
    SetPolled(entry, entry.owner && entry.owner->kinematic);
  } else {
    entry.member = std::make_unique<MemberPlacement>();
    entry.member->version = VersionBelow(entry.transform(), entry.owner->transform);
    entry.member->sizedScale = lossyScale;
    ComputeMemberPlacement(entry, lossyScale);
    entry.owner->members.push_back(&entry);
    entry.owner->compoundDirty = true;
    SetPolled(entry, entry.owner->kinematic);
  }
  entry.placed = true;
}

void Scene::Unplace(ColliderEntry& entry) {
  if (!entry.placed) return;
  // Off the polled list, but not watched again here: the transform may be going with its object.
  // Placing it again decides (and its transform is read then, so no move is missed meanwhile).
  if (entry.polled) {
    std::erase(polledColliders_, &entry);
    entry.polled = false;
  }
  if (entry.grouped) {
    RemoveFromGroup(entry);
    shapes_.Release(entry.shape);
  } else if (entry.standalone && !entry.object) {  // waits for its group (MakeGroup)
    std::erase_if(groupBatch_, [&](const StillGroup::Member& m) { return m.entry == &entry; });
    shapes_.Release(entry.shape);
  } else if (entry.standalone) {
    // Without a pair it touches nothing.
    if (!entry.trigger && entry.pairs > 0) WakeTouching(entry.object);
    RemoveStandaloneObject(*entry.object);
    FreeObject(entry.object);
    entry.object = nullptr;
    if (entry.owner) std::erase(entry.owner->riders, &entry);
    shapes_.Release(entry.shape);
  } else {
    std::erase(entry.owner->members, &entry);
    entry.owner->compoundDirty = true;
    retiredShapes_.push_back(entry.shape);
    entry.member.reset();
  }
  entry.shape = nullptr;
  entry.placed = false;
  entry.standalone = false;
  entry.owner = nullptr;
}

void Scene::Replace(ColliderEntry& entry) {
  Unplace(entry);
  Place(entry);
}

}  // namespace engine::physics_internal
