/*
 * Adds up frame time and retires the object on the first Update where its age reaches the limit.
 */
#include "engine/core/DestroyAfter.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"

namespace engine {

void DestroyAfter::Update() {
  age_ += world().time.deltaTime;
  if (age_ < seconds) return;
  if (deactivateOnly) {
    // Reactivating runs OnEnable, which zeroes the age.
    gameObject().SetActive(false);
  } else {
    world().Destroy(&gameObject());
  }
}

void DestroyAfter::VisitFields(FieldVisitor& v) {
  v.Field("seconds", seconds);
  v.Field("deactivateOnly", deactivateOnly);
}

}  // namespace engine
