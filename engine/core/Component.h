#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;
class World;
class Collider;

// A part of a game object. Every component may take the lifecycle hooks; only behaviours
// (components with an enabled switch) receive the per-frame ones.
class Component : public Object {
 public:
  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  // The world the component lives in. Components of assets (templates) have none.
  World& world() const;
  bool InWorld() const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  bool CompareTag(std::string_view tag) const;

  // Creation-time step: inside Instantiate, AddComponent and scene load, or when an inactive
  // object first becomes active.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider&) {}
  // An animation event of a clip played on this object: `function` names what to call.
  virtual void OnAnimationEvent(std::string_view function) { (void)function; }

  bool awoken() const { return awoken_; }
  bool destroyPending() const { return destroyPending_; }

  // Set once by the kinds of component a system follows through transform moves (the physics
  // components), so that the system tells them apart without a cast; 0 for every other kind.
  std::uint8_t followerTag() const { return followerTag_; }

 protected:
  bool isBehaviour_ = false;
  std::uint8_t followerTag_ = 0;

 private:
  friend class GameObject;
  friend class World;
  friend class SceneCloner;
  friend class Behaviour;

  // OnEnable and OnDisable come in pairs: OnDisable only after an OnEnable, and once.
  void SendEnable();
  void SendDisable();

  // The flags first: with the two above they fill the room between Object and the pointer,
  // so that Component ends at the pointer and Behaviour's flags start right after it.
  bool awoken_ = false;
  bool destroyPending_ = false;
  bool removing_ = false;
  bool enableSent_ = false;
  GameObject* gameObject_ = nullptr;
};

// A component with an enabled switch and the per-frame hooks. The world runs each hook only
// over the started, enabled, active behaviours whose type overrides it, so idle objects cost a
// frame nothing.
class Behaviour : public Component {
 public:
  // The per-frame hooks, as bits.
  static constexpr std::uint8_t UPDATE = 1;
  static constexpr std::uint8_t LATE_UPDATE = 2;
  static constexpr std::uint8_t FIXED_UPDATE = 4;
  static constexpr std::uint8_t ALL_CALLBACKS = UPDATE | LATE_UPDATE | FIXED_UPDATE;

  Behaviour() { isBehaviour_ = true; }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}

  bool started() const { return started_; }

  // A behaviour with nothing to do in Update for a while (a key between presses) steps out of
  // the frame's Update calls and back in; unlike disabling it, this changes nothing else.
  void SetUpdating(bool updating);
  bool updating() const { return updating_; }

  // The order of creation in its world: the order the hooks run in.
  std::uint64_t serial() const { return serial_; }

 private:
  friend class World;
  friend class SceneCloner;
  friend class JsonObjectReader;
  // The serial first and the flags last, so that a behaviour's own flags (a bool or two) fit
  // in the two bytes after them: a level holds thousands of behaviours.
  std::uint64_t serial_ = 0;
  bool enabled_ = true;
  bool started_ = false;
  bool startQueued_ = false;  // on the world's list of behaviours to start
  bool updating_ = true;
  std::uint8_t callbacks_ = ALL_CALLBACKS;  // the hooks its type overrides
  std::uint8_t listed_ = 0;                 // the hook lists it is on (World::Relist)
};

}  // namespace engine
