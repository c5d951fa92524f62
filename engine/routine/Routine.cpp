/*
 * Logs exceptions that end a routine, and finds the world whose RoutineSystem starts or stops
 * routines. Start adds that system if the world has none; StopAll only looks it up.
 */
#include "engine/routine/Routine.h"

#include <exception>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "engine/routine/RoutineSystem.h"

namespace engine {

void Routine::promise_type::unhandled_exception() noexcept {
  // Logging may itself throw (out of memory); the routine ends either way.
  try {
    std::string message = "a routine";
    if (owner_) message += " on \"" + owner_->name() + "\"";
    message += " ended with an exception: ";
    try {
      // Rethrows the exception the coroutine is still handling, since its type and text can only
      // be reached through a catch.
      throw;
    } catch (const std::exception& e) {
      message += e.what();
    } catch (...) {
      message += "(not a std::exception)";
    }
    Log::Error(message);
  } catch (...) {
  }
}

RoutineHandle Routines::Start(const Component& owner, Routine routine, RoutineStep step) {
  // Checked before world() is asked for. Returning here destroys the routine parameter, and its
  // frame with it, before any step has run.
  if (!owner.InWorld()) {
    Log::Error("a routine needs an owner in a world; a template's component has none");
    return {};
  }
  return RoutineSystem::Of(owner.world()).Start(owner, std::move(routine), step);
}

int Routines::StopAll(const Object& owner) {
  World* world = nullptr;
  if (const auto* object = dynamic_cast<const GameObject*>(&owner)) {
    world = object->world();
  } else if (const auto* component = dynamic_cast<const Component*>(&owner);
             component && component->InWorld()) {
    world = &component->world();
  }
  // Without a world or a system there is nothing to stop, so the count is 0.
  RoutineSystem* system = world ? world->GetSystem<RoutineSystem>() : nullptr;
  return system ? system->StopAll(owner) : 0;
}

}  // namespace engine
