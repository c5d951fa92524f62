#pragma once

#include "engine/assets/ScriptableObject.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Ref.h"

namespace game {

class LevelLogic;

// A level named for debugging.
class DebugLevelSO : public engine::ScriptableObject {
 public:
  engine::Ref<LevelLogic> debugLevel;

  void VisitFields(engine::FieldVisitor& v) override;
};

}  // namespace game
