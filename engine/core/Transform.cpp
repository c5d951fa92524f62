#include "engine/core/Transform.h"

#include <algorithm>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"

namespace engine {

// A column at a time, its three rows side by side in one vector (the fourth lane is left at
// zero and dropped): each row's sum starts from zero and adds the four products in order, as
// Matrix4x4's product does, so the figures are the same, in a quarter of the instructions of
// working out the twelve sums one by one.
void Transform::WorldPlacement::SetProduct(const WorldPlacement& parent, const Matrix4x4& local) {
  using Column = float __attribute__((vector_size(16)));
  Column columns[4];
  for (int k = 0; k < 4; ++k) {
    columns[k] = Column{};
    std::memcpy(&columns[k], &parent.top[k * 3], 3 * sizeof(float));
  }
  for (int col = 0; col < 4; ++col) {
    Column sum = Column{};
    for (int k = 0; k < 4; ++k) sum += columns[k] * local.m[col * 4 + k];
    std::memcpy(&top[col * 3], &sum, 3 * sizeof(float));
  }
}

void Transform::Refresh() const {
  Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  if (parent_) {
    world_.SetProduct(parent_->Placement(), local);
  } else {
    world_.SetMatrix(local);
  }
  world_.rotation = RotationFromParent();
  worldStale_ = false;
}

void Transform::MarkSubtreeStale() {
  worldStale_ = true;
  if (moveWatchers_) QueueMove();
  for (Transform* child : children_) {
    // A stale child's descendants are stale already, so the walk can skip that whole branch.
    if (!child->worldStale_) child->MarkSubtreeStale();
  }
}

void Transform::QueueMove() {
  // The flag holds a transform to one entry in the moved list, however often it changes.
  if (moveQueued_) return;
  World* world = gameObject().world();
  if (!world) return;
  moveQueued_ = true;
  world->movedTransforms_.push_back(this);
}

// Queues at once, so a new watcher is handed the current placement without waiting for a move.
void Transform::WatchMoves() {
  ++moveWatchers_;
  QueueMove();
}

void Transform::UnwatchMoves() {
  // The count is unsigned: going below zero would wrap to 65535 and leave the transform watched.
  if (moveWatchers_ > 0) --moveWatchers_;
}

// Multiplies scales axis by axis and ignores rotation: local 2 under a parent of 3 gives 6.
Vector3 Transform::lossyScale() const {
  Vector3 scale = localScale_;
  for (const Transform* t = parent_; t; t = t->parent_) scale = Scale(scale, t->localScale_);
  return scale;
}

void Transform::SetPosition(Vector3 position) {
  SetLocalPosition(parent_ ? parent_->worldToLocalMatrix().MultiplyPoint3x4(position) : position);
}

void Transform::SetRotation(Quaternion rotation) {
  // World rotation is parent times local, so the parent's inverse goes on the left.
  SetLocalRotation(parent_ ? Inverse(parent_->rotation()) * rotation : rotation);
}

std::uint64_t Transform::hierarchyVersion() const {
  // Each level contributes its own counter and its identity, so a reparenting (which bumps the
  // moved object's counter) and any ancestor's move both change the sum.
  std::uint64_t sum = 0;
  for (const Transform* t = this; t; t = t->parent_) {
    sum = sum * 1000003u + t->version_ + reinterpret_cast<std::uintptr_t>(t);
  }
  // Unsigned overflow simply wraps, so compare results for equality, not for order.
  return sum;
}

void Transform::SetPositionAndRotation(Vector3 position, Quaternion rotation) {
  SetPosition(position);
  SetRotation(rotation);
}

// Children placed in world space under one parent (notes flying across the UI, effects under
// their pool) ask for that parent's inverse again and again: the last one is kept, known by the
// kept rows of the matrix (its bottom row is always the same), so that a repeat builds nothing.
Matrix4x4 Transform::worldToLocalMatrix() const {
  struct LastInverse {
    float from[12];
    Matrix4x4 inverse;
    bool known = false;
  };
  thread_local LastInverse last;
  const WorldPlacement& placement = Placement();
  if (!last.known || std::memcmp(last.from, placement.top, sizeof last.from) != 0) {
    std::memcpy(last.from, placement.top, sizeof last.from);
    last.inverse = Inverse(placement.Matrix());
    last.known = true;
  }
  return last.inverse;
}

Vector3 Transform::InverseTransformPoint(Vector3 worldPoint) const {
  return worldToLocalMatrix().MultiplyPoint3x4(worldPoint);
}

Vector3 Transform::InverseTransformDirection(Vector3 worldDirection) const {
  return Inverse(rotation()) * worldDirection;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // A cycle would make the walks up the parents endless.
  if (parent && (parent == this || parent->IsChildOf(*this))) {
    Log::Error("cannot parent " + gameObject().name() + " under its own descendant");
    return;
  }
  GameObject& object = gameObject();
  if (parent && parent->gameObject().world() != object.world()) {
    Log::Error("cannot parent " + object.name() + " under an object of another world");
    return;
  }
  // Activity and world placement must be read before the links change, as both depend on the old
  // parent.
  bool wasActive = object.activeInHierarchy();
  Vector3 worldPosition = position();
  Quaternion worldRotation = rotation();
  Vector3 worldScale = lossyScale();

  if (parent_) {
    auto& siblings = parent_->children_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
  } else if (World* world = object.world()) {
    world->DetachRoot(*this);
  }
  parent_ = parent;
  Changed();
  if (parent_) {
    parent_->children_.push_back(this);
  } else if (World* world = object.world()) {
    world->AttachRoot(*this);
  }

  if (worldPositionStays) {
    SetPositionAndRotation(worldPosition, worldRotation);
    Vector3 parentScale = parent_ ? parent_->lossyScale() : Vector3::one();
    // World scale 6 under a parent scale of 2 becomes local 3; an axis where the parent's scale is
    // 0 keeps the world value.
    auto divide = [](float a, float b) { return b != 0 ? a / b : a; };
    SetLocalScale({divide(worldScale.x, parentScale.x), divide(worldScale.y, parentScale.y),
                   divide(worldScale.z, parentScale.z)});
  }
  object.RefreshActiveInHierarchy();
  bool nowActive = object.activeInHierarchy();
  // Comes last, when links and placement are already final.
  if (object.world() && wasActive != nowActive) object.ChangeActiveInHierarchy(nowActive);
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == &ancestor) return true;
  }
  return false;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

int Transform::GetSiblingIndex() const {
  const ChildList* siblings = parent_ ? &parent_->children_ : nullptr;
  if (!siblings && gameObject().world()) siblings = &gameObject().world()->roots_;
  if (!siblings) return 0;
  auto found = std::find(siblings->begin(), siblings->end(), this);
  return static_cast<int>(found - siblings->begin());
}

void Transform::SetSiblingIndex(int index) {
  ChildList* siblings = parent_ ? &parent_->children_ : nullptr;
  if (!siblings && gameObject().world()) siblings = &gameObject().world()->roots_;
  if (!siblings || siblings->empty()) return;
  siblings->erase(std::find(siblings->begin(), siblings->end(), this));
  // Clamped after the removal: with four siblings, index 10 becomes 3, the last place.
  index = std::clamp(index, 0, static_cast<int>(siblings->size()));
  siblings->insert(siblings->begin() + index, this);
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Skips empty names, so "a//b" and "a/b/" both work as "a/b"; an empty path returns this
    // transform.
    if (name.empty()) continue;
    const Transform* next = nullptr;
    for (Transform* child : current->children_) {
      if (child->gameObject().name() == name) {
        // The first child of that name wins with no backtracking: if it lacks the rest of the
        // path, a later namesake is not tried.
        next = child;
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
  }
  return const_cast<Transform*>(current);
}

}  // namespace engine
