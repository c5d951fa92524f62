/*
 * Lists the debug level reference as a field for visitors.
 */
#include "game/progression/DebugLevelSO.h"

#include "game/level/LevelLogic.h"

namespace game {

void DebugLevelSO::VisitFields(engine::FieldVisitor& v) { v.Field("debugLevel", debugLevel); }

}  // namespace game
