#pragma once

#include <string>
#include <vector>

namespace engine {
class GameObject;
}

namespace game {

class GameplaySettings;

// Checks a level template for what the game needs and designers get wrong: a path, exactly
// one finish mark, a key layout record when there are bonus keys, bonus labels that read "xN",
// keys the character's ray can hit, and stars, obstacles and drains where the character walks.
// One message per problem; none when the level is sound.
std::vector<std::string> ValidateLevel(const engine::GameObject& level, const GameplaySettings& settings);

}  // namespace game
