/*
 * Binds the layout values to their field names, the private intervalBetween included; nothing is
 * computed from them here.
 */
#include "game/level/KeysGenerator.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "game/progression/GameplaySettings.h"

namespace game {

void KeysGenerator::VisitFields(engine::FieldVisitor& v) {
  v.Field("intervalBetween", intervalBetween);
  v.Field("bonusLength", bonusLength);
  v.Field("gameplaySettings", gameplaySettings);
  v.Field("bonusTextUI", bonusTextUI);
  v.Field("xTexts", xTexts);
}

}  // namespace game
