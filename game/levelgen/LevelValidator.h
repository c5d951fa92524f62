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
// keys the character's ray can hit, no two keys on one spot, and stars, obstacles and drains
// where the character walks. One message per problem; none when the level is sound. Its cost
// grows with the level's size, not with its square: it runs on levels of 100000 keys.
std::vector<std::string> ValidateLevel(const engine::GameObject& level, const GameplaySettings& settings);

}  // namespace game
