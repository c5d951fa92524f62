#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "support/Probe.h"

namespace testsupport {

// Writes the animation events it receives into the probe journal as "label:function", and
// optionally reacts to them.
class EventListener : public engine::Behaviour {
 public:
  std::string label = "listener";
  std::function<void(std::string_view)> react;

  void VisitFields(engine::FieldVisitor& v) override { v.Field("label", label); }
  void OnAnimationEvent(std::string_view function) override {
    Probe::Journal().push_back(label + ":" + std::string(function));
    if (react) react(function);
  }
};

}  // namespace testsupport
