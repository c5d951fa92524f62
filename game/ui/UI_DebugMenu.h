#pragma once

#include "engine/core/Component.h"

namespace game {

// The makers' debug panel. Its controls come with the debug tools; the UI holds its place.
class UI_DebugMenu : public engine::Behaviour {};

}  // namespace game
