#pragma once

#include "engine/core/Component.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

class PhysicsSystem;
namespace physics_internal {
struct BodyEntry;
class Scene;
}  // namespace physics_internal

enum class ForceMode {
  Force,           // mass * distance / time^2, spread over the next step
  Acceleration,    // distance / time^2, whatever the mass
  Impulse,         // mass * distance / time, at once
  VelocityChange,  // distance / time, at once, whatever the mass
};

// Puts the object under the physics simulation. Dynamic bodies are moved by the simulation and
// write their placement back to the transform after each step; kinematic bodies follow their
// transform (the game moves them) and push dynamic bodies out of the way. The colliders on the
// object and on descendants without a body of their own make up its shape.
class Rigidbody : public Component {
 public:
  float mass = 1;
  bool useGravity = true;
  float drag = 0;             // linear damping per second
  float angularDrag = 0.05f;  // angular damping per second

  bool isKinematic() const { return isKinematic_; }
  // Takes effect at once, also in the middle of a frame. A body turning dynamic starts at rest.
  void SetIsKinematic(bool kinematic);

  Vector3 velocity() const;
  void SetVelocity(Vector3 velocity);
  // Radians per second about each world axis.
  Vector3 angularVelocity() const;
  void SetAngularVelocity(Vector3 angularVelocity);
  // Ignored by kinematic bodies.
  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);

  // The body's placement in the simulation (the transform's until the body is simulated).
  Vector3 position() const;
  Quaternion rotation() const;
  // Moves the body during the next step (a kinematic body gets the velocity that takes it there);
  // the transform follows after that step.
  void MovePosition(Vector3 position);
  void MoveRotation(Quaternion rotation);

  void WakeUp();
  bool IsSleeping() const;

  void VisitFields(FieldVisitor& v) override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  Rigidbody() { followerTag_ = FOLLOWER_TAG; }
  ~Rigidbody() override;

  static constexpr std::uint8_t FOLLOWER_TAG = 2;  // see Component::followerTag

 private:
  friend class physics_internal::Scene;
  void Refresh();

  bool isKinematic_ = false;
  bool hooked_ = false;
  // Kept while the body is outside the simulation.
  Vector3 velocity_;
  Vector3 angularVelocity_;
  physics_internal::BodyEntry* entry_ = nullptr;
  PhysicsSystem* system_ = nullptr;
};

}  // namespace engine
