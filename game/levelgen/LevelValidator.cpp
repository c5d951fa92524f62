#include "game/levelgen/LevelValidator.h"

#include <cmath>
#include <sstream>

#include "engine/core/GameObject.h"
#include "engine/path/PathComponent.h"
#include "engine/physics/Collider.h"
#include "engine/ui/TextLabel.h"
#include "game/level/BonusKeyboard.h"
#include "game/level/BonusLevelLogic.h"
#include "game/level/Key.h"
#include "game/level/KeysGenerator.h"
#include "game/level/LevelLogic.h"
#include "game/level/Player.h"
#include "game/level/RotatingObstacle.h"
#include "game/level/Star.h"
#include "game/progression/GameplaySettings.h"

namespace game {

namespace {

// How far from the path's centre line the character's hand reaches: its largest sideways
// offset plus half a hand.
constexpr float HAND_HALF_WIDTH = 0.6f;
constexpr float LOWEST = -0.6f;  // below the path point
constexpr float HIGHEST = 1.6f;  // above it

std::string Describe(float value) {
  std::ostringstream text;
  text.precision(2);
  text << std::fixed << value;
  return text.str();
}

template <class F>
void ForEachObject(const engine::GameObject& root, const F& visit) {
  visit(root);
  for (engine::Transform* child : root.transform().children()) ForEachObject(child->gameObject(), visit);
}

std::string PathOf(const engine::GameObject& object, const engine::GameObject& root) {
  std::string path = object.name();
  for (const engine::Transform* t = object.transform().parent(); t && &t->gameObject() != &root; t = t->parent()) {
    path = t->gameObject().name() + "/" + path;
  }
  return path;
}

bool HasCollider(const engine::GameObject& object, int mask, bool& onMask) {
  bool any = false;
  onMask = false;
  ForEachObject(object, [&](const engine::GameObject& each) {
    if (each.GetComponent<engine::Collider>()) {
      any = true;
      if (mask & (1 << each.layer)) onMask = true;
    }
  });
  return any;
}

// At full steer either way the character's ray must still land on every key: a hand steered
// off the keys presses nothing, and a level could be won without playing it.
void CheckSteering(const engine::PathComponent& path, const std::vector<Key*>& keys,
                   const engine::GameObject& level, float steer, std::vector<std::string>& problems) {
  int leaving = 0;
  std::string first;
  float firstHalfWidth = 0;
  const engine::Transform& pathTransform = path.transform();
  for (const Key* key : keys) {
    auto* box = key->GetComponentInChildren<engine::BoxCollider>(true);
    if (!box) continue;
    const engine::Transform& boxTransform = box->transform();
    engine::Vector3 local = pathTransform.InverseTransformPoint(boxTransform.TransformPoint(box->center));
    float along = path.path().GetClosestDistanceAlongPath(local);
    engine::Vector3 centre = path.path().GetPointAtDistance(along);
    engine::Vector3 sideways = path.path().GetRotationAtDistance(along) * engine::Vector3::up();
    bool leaves = false;
    for (float direction : {-1.0f, 1.0f}) {
      engine::Vector3 ray = pathTransform.TransformPoint(centre + sideways * (steer * direction));
      engine::Vector3 inBox = boxTransform.InverseTransformPoint(ray) - box->center;
      if (std::fabs(inBox.x) > box->size.x * 0.5f) leaves = true;
    }
    if (!leaves) continue;
    if (leaving++ == 0) {
      first = PathOf(key->gameObject(), level);
      firstHalfWidth = box->size.x * 0.5f * std::fabs(boxTransform.lossyScale().x);
    }
  }
  if (leaving == 0) return;
  problems.push_back("at full steer (" + Describe(steer) + " units to a side) the character's ray leaves " +
                     std::to_string(leaving) + " of " + std::to_string(keys.size()) + " keys, first " + first +
                     " (its collider reaches " + Describe(firstHalfWidth) +
                     " to a side): lower the character's maxMoving or widen the keys");
}

}  // namespace

std::vector<std::string> ValidateLevel(const engine::GameObject& level, const GameplaySettings& settings) {
  std::vector<std::string> problems;
  auto* logic = level.GetComponent<LevelLogic>();
  if (!logic) problems.push_back("the root object has no level logic (StandardLevelLogic or BonusLevelLogic)");
  bool bonusLevel = dynamic_cast<const BonusLevelLogic*>(logic) != nullptr;

  std::vector<engine::PathComponent*> paths;
  level.GetComponentsInChildren<engine::PathComponent>(paths, true);
  engine::PathComponent* path = paths.empty() ? nullptr : paths.front();
  if (!path) {
    problems.push_back("no path: every level needs a PathComponent");
  } else if (path->length() <= 0) {
    problems.push_back("the path has no length: give it at least two anchors apart");
  }

  int finishes = 0;
  ForEachObject(level, [&](const engine::GameObject& object) { finishes += object.CompareTag("Finish"); });
  if (!bonusLevel && finishes != 1) {
    problems.push_back("expected exactly one object tagged \"Finish\", found " + std::to_string(finishes));
  }

  const Player* player = settings.playerTemplate.get();
  int mask = player ? player->layerMask.value : -1;
  float reach = (player ? player->maxSidewaysOffset() : 1.2f) + HAND_HALF_WIDTH;
  if (!player) problems.push_back("the gameplay settings have no character template to check the keys against");

  std::vector<Key*> keys;
  level.GetComponentsInChildren<Key>(keys, true);
  bool anyBonus = false;
  for (Key* key : keys) {
    const engine::GameObject& object = key->gameObject();
    std::string where = PathOf(object, level);
    bool onMask = false;
    if (!HasCollider(object, mask, onMask)) {
      problems.push_back(where + ": a key without a collider cannot be found by the character's ray");
    } else if (!onMask) {
      problems.push_back(where + ": the key's collider is on a layer the character's ray does not hit");
    }
    if (key->keyType == KeyType::Bonus) {
      anyBonus = true;
      auto* label = object.GetComponentInChildren<engine::TextLabel>(true);
      if (!label) {
        problems.push_back(where + ": a bonus key needs a label such as \"x5\"");
      } else if (!Key::ParseBonusLabel(label->text) || *Key::ParseBonusLabel(label->text) < 1) {
        problems.push_back(where + ": the bonus label \"" + label->text + "\" does not read xN (like x5)");
      }
    }
  }
  if (path && path->length() > 0 && player) CheckSteering(*path, keys, level, player->maxSidewaysOffset(), problems);
  if (anyBonus && !level.GetComponentInChildren<KeysGenerator>(true)) {
    problems.push_back("the level has bonus keys but no KeysGenerator to cost them");
  }
  if (bonusLevel) {
    auto* keyboard = level.GetComponentInChildren<BonusKeyboard>(true);
    if (!keyboard) {
      problems.push_back("a bonus level needs a BonusKeyboard to be played");
    } else if (keyboard->melody.empty()) {
      problems.push_back("the bonus keyboard has no melody");
    }
  }

  // Stars, obstacles and drains only work where the character's hand passes.
  if (path && path->length() > 0) {
    ForEachObject(level, [&](const engine::GameObject& object) {
      const char* kind = object.GetComponent<Star>()               ? "star"
                         : object.GetComponent<RotatingObstacle>() ? "obstacle"
                         : object.CompareTag("DestroyEnergy")      ? "energy drain"
                                                                   : nullptr;
      if (!kind) return;
      std::string where = PathOf(object, level);
      engine::Vector3 position = object.transform().position();
      engine::Vector3 local = path->transform().InverseTransformPoint(position);
      float along = path->path().GetClosestDistanceAlongPath(local);
      engine::Quaternion rotation = path->path().GetRotationAtDistance(along);
      engine::Vector3 offset = local - path->path().GetPointAtDistance(along);
      float side = engine::Dot(offset, rotation * engine::Vector3::up());
      float height = engine::Dot(offset, -(rotation * engine::Vector3::right()));
      if (along <= 0.01f || along >= path->length() - 0.01f) {
        problems.push_back(where + ": the " + std::string(kind) + " lies beyond an end of the path");
      } else if (std::fabs(side) > reach) {
        problems.push_back(where + ": the " + std::string(kind) + " lies " + Describe(std::fabs(side)) +
                           " units to the side of the path; the character reaches " + Describe(reach));
      } else if (height < LOWEST || height > HIGHEST) {
        problems.push_back(where + ": the " + std::string(kind) + " is " + Describe(height) +
                           " units above the path; the character's hand passes between " +
                           Describe(LOWEST) + " and " + Describe(HIGHEST));
      }
      bool onMask = false;
      if (object.CompareTag("DestroyEnergy") && (!HasCollider(object, mask, onMask) || !onMask)) {
        problems.push_back(where + ": the energy drain needs a collider on a layer the character's ray hits");
      }
    });
  }
  return problems;
}

}  // namespace game
