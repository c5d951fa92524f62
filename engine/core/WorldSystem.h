#pragma once

namespace engine {

class World;
class GameObject;

// A system's place among the others. In every hook the world runs its systems in this order,
// whatever order the content first used them in (each system is added on first use, and the
// game and a test scene meet them in different orders). Each hook still runs after the
// behaviours' callbacks of the same name. The frame contract names the UI events, routines,
// physics and tweens; animation, UI layout and force fields sit where the game has run them
// all along.
enum class SystemOrder : int {
  UiEvents,     // EarlyUpdate: presses turn into clicks before any behaviour runs
  Animation,    // Update: animators and clips advance before the routines and tweens
  Routines,     // FixedStep: fixed-step routines; Update: per-frame routines
  Physics,      // FixedStep: after the fixed-step routines, the step and its trigger events
  Tweens,       // Update: after the per-frame routines
  UiLayout,     // LateUpdate: lays out what the frame moved (the routines' late hook only
                // ends routines, so going after it changes nothing)
  ForceFields,  // no hook: the particle systems sample the fields in their own step
};

// An engine service driven by the frame loop (physics, routines, tweens...). Each hook runs at
// its place in the frame, after the behaviours' callbacks of the same name.
class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  virtual SystemOrder order() const = 0;
  // Right after the frame's input is read, before any behaviour runs (the UI's event system
  // turns presses into clicks here).
  virtual void EarlyUpdate(World&) {}
  virtual void FixedStep(World&) {}
  virtual void Update(World&) {}
  virtual void LateUpdate(World&) {}
  // Before a scene load destroys the scene's objects.
  virtual void BeforeSceneUnload(World&) {}
  // A game object is about to be deleted (its components still exist).
  virtual void OnObjectDestroyed(GameObject&) {}
  // A game object stopped being active in the hierarchy (it or an ancestor was switched off),
  // before its components' OnDisable.
  virtual void OnObjectDeactivated(GameObject&) {}
};

}  // namespace engine
