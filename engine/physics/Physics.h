#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Mathf.h"
#include "engine/math/Ray.h"
#include "engine/math/Vector3.h"

// Physics queries and settings.
//
// Queries and steps see the colliders as they are at the moment: created, enabled, moved,
// reparented or edited (size, radius, centre, isTrigger...) earlier in the frame. They follow
// only what changed: the transforms the world reports as moved and the colliders whose fields
// were written, so a level's still keys cost a frame nothing.
//
// Allocation: registering colliders, bodies and joints (adding, enabling, instantiating),
// giving a collider a size no other collider has, changing its trigger flag, and making or
// breaking links allocate, and so does the first move or edit of a still collider that came in
// with many others (a level's keys share one simulation object until then). A steady frame does
// not: moving colliders and kinematic bodies, fixed steps, trigger entries and ray casts reuse
// their buffers, and a body of one collider uses that shape without a compound (so Bullet takes
// the memory for new contact pairs from its pools).

namespace engine {

class Collider;
class FieldVisitor;
class Rigidbody;
class Transform;
class World;

struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0;
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the body the collider belongs to, if any
  Transform* transform() const;
};

// A set of layers as bits (bit n = layer n). In data either
//   {"value": 6}                       the bits themselves, or
//   {"layers": ["Keys", "Default"]}    layer names (unknown names are ignored);
// when both are given the names decide.
class LayerMask {
 public:
  int value = -1;

  LayerMask() = default;
  LayerMask(int bits) : value(bits) {}
  operator int() const { return value; }

  static int GetMask(std::initializer_list<std::string_view> layerNames);
  // -1 when no layer has that name.
  static int NameToLayer(std::string_view layerName);

  void VisitFields(FieldVisitor& v);

 private:
  std::vector<std::string> names_;
};

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

class Physics {
 public:
  // The closest hit along the ray within maxDistance among the colliders whose object's layer is
  // in layerMask. The direction need not be unit length; distances are in world units.
  static bool Raycast(const World& world, const Ray& ray, RaycastHit& hit,
                      float maxDistance = Mathf::Infinity, int layerMask = -1,
                      QueryTriggerInteraction queryTriggers = QueryTriggerInteraction::UseGlobal);
  // Whether queries see triggers when they ask for the global setting.
  static bool queriesHitTriggers;
  static Vector3 gravity() { return {0, -9.81f, 0}; }
};

}  // namespace engine
