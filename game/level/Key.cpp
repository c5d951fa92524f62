#include "game/level/Key.h"

#include "engine/core/FieldVisitor.h"

namespace game {

void Key::VisitFields(engine::FieldVisitor& v) {
  v.Field("keyType", keyType);
  v.Field("keyPositionOnPath", keyPositionOnPath);
  v.Field("bonusPos", bonusPos);
  v.Field("preess", preess);
  v.Field("bonusValue", bonusValue);
}

}  // namespace game
