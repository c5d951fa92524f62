#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/CompactList.h"
#include "engine/core/Component.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

// Placement of a game object: local position, rotation and scale relative to its parent, and
// the ordered list of children. Y up, +Z forward, +X right (left-handed); Euler angles in
// degrees, applied Z, then X, then Y.
class Transform final : public Component {
 public:
  Vector3 localPosition() const { return localPosition_; }
  Quaternion localRotation() const { return localRotation_; }
  Vector3 localScale() const { return localScale_; }
  Vector3 localEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalPosition(Vector3 position) {
    localPosition_ = position;
    Changed();
  }
  void SetLocalRotation(Quaternion rotation) {
    localRotation_ = rotation;
    Changed();
  }
  void SetLocalScale(Vector3 scale) {
    localScale_ = scale;
    Changed();
  }
  void SetLocalEulerAngles(Vector3 euler) { SetLocalRotation(Quaternion::Euler(euler)); }

  // While the cached placement is stale, position and rotation are worked out alone, in the same
  // arithmetic Refresh uses: an object moved every frame whose matrix nobody reads (a flying
  // note) then never builds it.
  Vector3 position() const { return worldStale_ ? PositionFromParent() : world_.position(); }
  Quaternion rotation() const { return worldStale_ ? RotationFromParent() : world_.rotation; }
  Vector3 eulerAngles() const { return rotation().EulerAngles(); }
  Vector3 lossyScale() const;
  void SetPosition(Vector3 position);
  void SetRotation(Quaternion rotation);
  void SetEulerAngles(Vector3 euler) { SetRotation(Quaternion::Euler(euler)); }
  void SetPositionAndRotation(Vector3 position, Quaternion rotation);

  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  Vector3 forward() const { return rotation() * Vector3::forward(); }

  Matrix4x4 localToWorldMatrix() const { return Placement().Matrix(); }
  Matrix4x4 worldToLocalMatrix() const;
  Vector3 TransformPoint(Vector3 localPoint) const {
    return Placement().MultiplyPoint(localPoint);
  }
  Vector3 InverseTransformPoint(Vector3 worldPoint) const;
  Vector3 TransformDirection(Vector3 localDirection) const { return rotation() * localDirection; }
  Vector3 InverseTransformDirection(Vector3 worldDirection) const;

  void Translate(Vector3 worldOffset) { SetPosition(position() + worldOffset); }
  // Rotates about the object's own axes (euler in degrees).
  void Rotate(Vector3 euler) { SetLocalRotation(localRotation_ * Quaternion::Euler(euler)); }

  Transform* parent() const { return parent_; }
  // worldPositionStays keeps the world placement; otherwise the local values are kept.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform& root();
  bool IsChildOf(const Transform& ancestor) const;

  using ChildList = CompactList<Transform*>;
  const ChildList& children() const { return children_; }
  // Room for this many children, so that parenting them later allocates nothing.
  void ReserveChildren(std::size_t count) { children_.reserve(count); }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  // A child by name, or a descendant by a path of names separated by '/'; active or not.
  Transform* Find(std::string_view path) const;

  // Grows whenever the local placement or the parent changes.
  std::uint32_t localVersion() const { return version_; }
  // Changes whenever this object's world placement may have changed (its own or an ancestor's
  // placement or parent). Cheap: a walk up the parents.
  std::uint64_t hierarchyVersion() const;

  // Move watching, for systems that mirror world placements (physics). While watched, every
  // change of this object's world placement (its own, an ancestor's, a new parent) queues it
  // once in its world's moved list, which the watcher drains (World::DrainMovedTransforms).
  // Watches nest: each watcher adds one and removes one.
  void WatchMoves();
  void UnwatchMoves();
  bool movesWatched() const { return moveWatchers_ != 0; }

 private:
  friend class GameObject;
  friend class World;
  friend class SceneCloner;
  friend class Prefab;

  // The world placement, worked out when first asked after a change. A stale transform's
  // descendants are all stale too (a child is only refreshed through its parent), which lets a
  // change stop its walk down at the first stale child.
  //
  // The matrix is kept without its bottom row, which is always (0, 0, 0, 1): a level holds
  // thousands of transforms. A product of such matrices has that row again, and its other rows
  // never read the left factor's bottom row, so leaving it out changes no figure.
  struct WorldPlacement {
    float top[12] = {};  // column by column, the three upper rows of each
    Quaternion rotation;
    Matrix4x4 Matrix() const {
      Matrix4x4 full;
      for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 3; ++row) full.m[col * 4 + row] = top[col * 3 + row];
      }
      full.m[15] = 1.0f;
      return full;
    }
    void SetMatrix(const Matrix4x4& full) {
      for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 3; ++row) top[col * 3 + row] = full.m[col * 4 + row];
      }
    }
    // The upper rows of parent x local, summed as Matrix4x4's product sums them.
    void SetProduct(const WorldPlacement& parent, const Matrix4x4& local);
    // Matrix4x4::MultiplyPoint3x4, in the same sums.
    Vector3 MultiplyPoint(Vector3 p) const {
      return {top[0] * p.x + top[3] * p.y + top[6] * p.z + top[9],
              top[1] * p.x + top[4] * p.y + top[7] * p.z + top[10],
              top[2] * p.x + top[5] * p.y + top[8] * p.z + top[11]};
    }
    // The matrix's translation: the parent's matrix times the local position, the sums
    // MultiplyPoint3x4 makes in the same order (the product's start from zero can only turn
    // an all-zero negative sum positive).
    Vector3 position() const { return {top[9], top[10], top[11]}; }
  };
  const WorldPlacement& Placement() const {
    if (worldStale_) Refresh();
    return world_;
  }
  void Refresh() const;
  Vector3 PositionFromParent() const {
    return parent_ ? parent_->Placement().MultiplyPoint(localPosition_) : localPosition_;
  }
  Quaternion RotationFromParent() const {
    return parent_ ? parent_->Placement().rotation * localRotation_ : localRotation_;
  }
  void Changed() {
    ++version_;
    MarkWorldStale();
  }
  // After any change of the local placement or the parent.
  void MarkWorldStale() {
    if (!worldStale_) MarkSubtreeStale();
  }
  void MarkSubtreeStale();
  void QueueMove();

  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  ChildList children_;
  std::uint32_t version_ = 0;
  std::uint16_t moveWatchers_ = 0;
  bool moveQueued_ = false;
  mutable bool worldStale_ = true;
  mutable WorldPlacement world_;
};

}  // namespace engine
