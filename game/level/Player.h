#pragma once

#include "engine/core/Component.h"

namespace game {

// The character that walks the level's path.
class Player : public engine::Behaviour {};

}  // namespace game
