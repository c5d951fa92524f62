#pragma once

namespace engine {

class World;
class GameObject;

// An engine service driven by the frame loop (physics, routines, tweens...). Each hook runs at
// its place in the frame, after the behaviours' callbacks of the same name.
class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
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
};

}  // namespace engine
