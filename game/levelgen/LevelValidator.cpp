/*
 * Checks a level template and collects a sentence for each problem found, going on after a failure
 * so that one run reports as much as it can. ValidateLevel first looks for the level logic, the
 * path and the finish marks, then goes through the keys, and last through the stars, obstacles and
 * drains. The path and the character template feed the later checks: positions are taken into the
 * path's local space and measured from its nearest point, and a check that lacks its input is
 * skipped or uses a stand-by value. The helpers above it share no state and append to the list
 * they are given.
 */
#include "game/levelgen/LevelValidator.h"

#include <cmath>
#include <limits>
#include <optional>
#include <sstream>

#include "engine/core/FieldVisitor.h"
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
#include "game/levelgen/CellBuckets.h"
#include "game/levelgen/PathLocator.h"
#include "game/progression/GameplaySettings.h"

namespace game {

namespace {

// How far from the path's centre line the character's hand reaches: its largest sideways
// offset plus half a hand.
constexpr float HAND_HALF_WIDTH = 0.6f;
// LOWEST and HIGHEST bound the height measured along the path's own upward direction, not world y,
// so they hold on slopes too.
constexpr float LOWEST = -0.6f;  // below the path point
constexpr float HIGHEST = 1.6f;  // above it
// Key centres closer than this share of the key spacing sit on one spot: nothing a designer
// means (the keys overlap almost wholly), but what a pasted copy or a generator that ran out
// of path leaves behind.
constexpr float STACKED_SHARE = 0.1f;

// Fixed notation with two decimals, so 0.6 reads "0.60" in a message.
std::string Describe(float value) {
  std::ostringstream text;
  text.precision(2);
  text << std::fixed << value;
  return text.str();
}

// Visits the root first, then each child's whole subtree in child order, so parents come before
// their children.
template <class F>
void ForEachObject(const engine::GameObject& root, const F& visit) {
  visit(root);
  for (engine::Transform* child : root.transform().children()) ForEachObject(child->gameObject(), visit);
}

// Builds the name from the object upwards and leaves the root's own name out: a key under "Keys"
// in the level reads "Keys/Key_3".
std::string PathOf(const engine::GameObject& object, const engine::GameObject& root) {
  std::string path = object.name();
  for (const engine::Transform* t = object.transform().parent(); t && &t->gameObject() != &root; t = t->parent()) {
    path = t->gameObject().name() + "/" + path;
  }
  return path;
}

// Returns whether the object or a descendant has a collider, and sets onMask when at least one of
// them is on a layer in the mask. Layer 3, for example, tests bit 1 << 3 = 8. The two answers are
// separate so that the caller can tell a missing collider from one on the wrong layer.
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
void CheckSteering(const engine::PathComponent& path, const PathLocator& locator,
                   const std::vector<Key*>& keys, const engine::GameObject& level, float steer,
                   std::vector<std::string>& problems) {
  int leaving = 0;
  std::string first;
  float firstHalfWidth = 0;
  const engine::Transform& pathTransform = path.transform();
  for (const Key* key : keys) {
    // Only box colliders have a width to measure here. A key without one is passed over, though it
    // still counts in the total that the message gives.
    auto* box = key->GetComponentInChildren<engine::BoxCollider>(true);
    if (!box) continue;
    const engine::Transform& boxTransform = box->transform();
    // The locator and the path work in the path's local space, so the box centre goes from box
    // space to world space and then into path space.
    engine::Vector3 local = pathTransform.InverseTransformPoint(boxTransform.TransformPoint(box->center));
    float along = locator.ClosestDistanceAlongPath(local);
    engine::Vector3 centre = path.path().GetPointAtDistance(along);
    // On this path the rotated up axis points sideways across the track; the height check in
    // ValidateLevel takes its upward direction from the right axis.
    engine::Vector3 sideways = path.path().GetRotationAtDistance(along) * engine::Vector3::up();
    bool leaves = false;
    for (float direction : {-1.0f, 1.0f}) {
      engine::Vector3 ray = pathTransform.TransformPoint(centre + sideways * (steer * direction));
      // Testing in the box's own space lets its rotation and scale count without extra arithmetic.
      // With an unscaled, centred box 2 wide and a steer of 1.2, x is 1.2 against a half width of
      // 1, so the ray leaves; a box 3 wide would hold it. Only x is compared, as the test is about
      // width.
      engine::Vector3 inBox = boxTransform.InverseTransformPoint(ray) - box->center;
      if (std::fabs(inBox.x) > box->size.x * 0.5f) leaves = true;
    }
    if (!leaves) continue;
    // The increment comes after the comparison, so only the first leaving key fills in the name
    // and width for the message.
    if (leaving++ == 0) {
      first = PathOf(key->gameObject(), level);
      // The box size is in local units; the world scale turns it into the units the steer is given
      // in. A mirrored, negative scale must not make the width negative.
      firstHalfWidth = box->size.x * 0.5f * std::fabs(boxTransform.lossyScale().x);
    }
  }
  if (leaving == 0) return;
  problems.push_back("at full steer (" + Describe(steer) + " units to a side) the character's ray leaves " +
                     std::to_string(leaving) + " of " + std::to_string(keys.size()) + " keys, first " + first +
                     " (its collider reaches " + Describe(firstHalfWidth) +
                     " to a side): lower the character's maxMoving or widen the keys");
}

// Reads one float field of a component through its field list: the key spacing is kept by
// the layout record, which holds it private because play never reads it.
class FloatFieldReader final : public engine::FieldVisitor {
 public:
  // Keeps a view, not a copy: the name's characters must outlive the reader, as a string literal's
  // do.
  explicit FloatFieldReader(std::string_view name) : name_(name) {}
  // Stays empty when no float field of that name is visited, which the caller must handle.
  std::optional<float> value;

  void Field(std::string_view name, float& field) override {
    if (name == name_) value = field;
  }
  void Field(std::string_view, bool&) override {}
  void Field(std::string_view, int&) override {}
  void Field(std::string_view, std::string&) override {}
  void Field(std::string_view, engine::Vector2&) override {}
  void Field(std::string_view, engine::Vector3&) override {}
  void Field(std::string_view, engine::Vector4&) override {}
  void Field(std::string_view, engine::Quaternion&) override {}
  void Field(std::string_view, engine::Color&) override {}

 protected:
  void EnumField(std::string_view, int&, std::span<const std::string_view>) override {}
  void RefField(std::string_view, engine::RefBase&, const engine::RefTarget&) override {}
  bool BeginList(std::string_view, std::size_t&) override { return false; }
  bool BeginRecord(std::string_view) override { return false; }

 private:
  std::string_view name_;
};

float KeySpacing(const engine::GameObject& level) {
  auto* layout = level.GetComponentInChildren<KeysGenerator>(true);
  if (!layout) return 1.0f;  // the record's own default, for a level made without one
  FloatFieldReader reader("intervalBetween");
  layout->VisitFields(reader);
  // A spacing that is missing, infinite, NaN, zero or negative falls back to 1, so the stacking
  // distance worked out from it is usable.
  return reader.value && std::isfinite(*reader.value) && *reader.value > 0 ? *reader.value : 1.0f;
}

// Keys filed under cells as wide as the distance that counts, so that a key's partners lie in
// its own cell or the 26 around it and no pair of far-apart keys is ever compared.
void CheckStacking(const std::vector<Key*>& keys, float spacing, const engine::GameObject& level,
                   std::vector<std::string>& problems) {
  // Doubles as the cell width below. A spacing of 1 gives 0.1 units.
  const float near = spacing * STACKED_SHARE;
  // Written as !(near > 0) so that NaN is turned away as well as zero and negatives.
  if (keys.size() < 2 || !(near > 0) || !std::isfinite(near)) return;
  std::vector<engine::Vector3> centres;
  centres.reserve(keys.size());
  CellBuckets cells;
  auto cellOf = [&](engine::Vector3 p, int axis) { return CellBuckets::CellOf(p[axis], near); };
  for (std::size_t i = 0; i < keys.size(); ++i) {
    centres.push_back(keys[i]->transform().position());
    // The value filed is the key's index, which also finds its centre and its Key in the two
    // parallel lists.
    cells.Add(cellOf(centres[i], 0), cellOf(centres[i], 1), cellOf(centres[i], 2),
              static_cast<std::uint32_t>(i));
  }
  // All keys are filed before sealing and looked up only after it; keep that order.
  cells.Seal();

  // Larger than any key index in use, so std::min replaces it with the first partner found.
  constexpr std::uint32_t NONE = std::numeric_limits<std::uint32_t>::max();
  const float nearSqr = near * near;
  std::size_t stacked = 0;
  // The first key on another's spot in hierarchy order, and the first key it shares it with:
  // the pair a designer finds first in the level's list.
  std::uint32_t first = NONE, partner = NONE;
  for (std::uint32_t i = 0; i < keys.size(); ++i) {
    const engine::Vector3 at = centres[i];
    std::uint32_t lowest = NONE;
    // Most keys need only one partner to count; the first needs its lowest.
    const bool wantLowest = first == NONE;
    // Returning true asks for more candidates, false ends the search. The key itself and keys at
    // exactly the limit or beyond do not count. If keys 0, 3 and 7 share a spot, key 0 looks at
    // all candidates and settles on 3, while 3 and 7 stop at their first partner; the message then
    // counts three keys and names 0 and 3.
    auto visit = [&](std::uint32_t j) {
      if (j == i || engine::SqrMagnitude(centres[j] - at) >= nearSqr) return true;
      lowest = std::min(lowest, j);
      return wantLowest;
    };
    bool searching = true;
    for (int dx = -1; dx <= 1 && searching; ++dx) {
      for (int dy = -1; dy <= 1 && searching; ++dy) {
        for (int dz = -1; dz <= 1 && searching; ++dz) {
          // The early stop has to leave all three loops, so the result is carried in the flag that
          // each of them tests.
          searching = cells.ForEachIn(cellOf(at, 0) + dx, cellOf(at, 1) + dy, cellOf(at, 2) + dz, visit);
        }
      }
    }
    if (lowest == NONE) continue;
    // Counts keys, not pairs: two keys on one spot add two.
    ++stacked;
    if (first == NONE) {
      first = i;
      partner = lowest;
    }
  }
  if (stacked == 0) return;
  problems.push_back(std::to_string(stacked) + " keys share their spot with another key (centres under " +
                     Describe(near) + " units apart), first " + PathOf(keys[first]->gameObject(), level) +
                     " and " + PathOf(keys[partner]->gameObject(), level) +
                     ": remove the copies or move them apart");
}

}  // namespace

// Problems come out in the order of the checks, and an object can appear more than once when it
// breaks several rules.
std::vector<std::string> ValidateLevel(const engine::GameObject& level, const GameplaySettings& settings) {
  std::vector<std::string> problems;
  auto* logic = level.GetComponent<LevelLogic>();
  if (!logic) problems.push_back("the root object has no level logic (StandardLevelLogic or BonusLevelLogic)");
  // Casting a null logic gives null, so a level without logic is held to the rules of a standard
  // level, finish mark included.
  bool bonusLevel = dynamic_cast<const BonusLevelLogic*>(logic) != nullptr;

  std::vector<engine::PathComponent*> paths;
  level.GetComponentsInChildren<engine::PathComponent>(paths, true);
  // With several paths, the first one found is the one everything is measured against.
  engine::PathComponent* path = paths.empty() ? nullptr : paths.front();
  if (!path) {
    problems.push_back("no path: every level needs a PathComponent");
  } else if (path->length() <= 0) {
    problems.push_back("the path has no length: give it at least two anchors apart");
  }

  int finishes = 0;
  // Each tag test adds 0 or 1. The root itself is visited too, so a tag on it counts.
  ForEachObject(level, [&](const engine::GameObject& object) { finishes += object.CompareTag("Finish"); });
  if (!bonusLevel && finishes != 1) {
    problems.push_back("expected exactly one object tagged \"Finish\", found " + std::to_string(finishes));
  }

  const Player* player = settings.playerTemplate.get();
  // Without a character template, -1 has every bit set, so a collider on any layer passes and only
  // missing colliders are reported. The reach then becomes 1.2 + 0.6 = 1.8.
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
      // Remembered for the check after the loop, since one KeysGenerator serves the whole level.
      anyBonus = true;
      auto* label = object.GetComponentInChildren<engine::TextLabel>(true);
      if (!label) {
        problems.push_back(where + ": a bonus key needs a label such as \"x5\"");
      } else if (!Key::ParseBonusLabel(label->text) || *Key::ParseBonusLabel(label->text) < 1) {
        // Reached both when the text does not parse and when its number is below 1; the parse is
        // tested first, so an empty result is never dereferenced.
        problems.push_back(where + ": the bonus label \"" + label->text + "\" does not read xN (like x5)");
      }
    }
  }
  CheckStacking(keys, KeySpacing(level), level, problems);
  std::optional<PathLocator> locator;
  // Stays empty without a path of positive length, which switches off the steering check and all
  // the placement checks below. The locator refers to the path, so the path must not change while
  // these checks run.
  if (path && path->length() > 0) locator.emplace(path->path());
  if (locator && player) {
    CheckSteering(*path, *locator, keys, level, player->maxSidewaysOffset(), problems);
  }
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
  if (locator) {
    ForEachObject(level, [&](const engine::GameObject& object) {
      // The first match gives the name used in messages; objects that are none of the three are
      // skipped.
      const char* kind = object.GetComponent<Star>()               ? "star"
                         : object.GetComponent<RotatingObstacle>() ? "obstacle"
                         : object.CompareTag("DestroyEnergy")      ? "energy drain"
                                                                   : nullptr;
      if (!kind) return;
      std::string where = PathOf(object, level);
      engine::Vector3 position = object.transform().position();
      engine::Vector3 local = path->transform().InverseTransformPoint(position);
      float along = locator->ClosestDistanceAlongPath(local);
      engine::Quaternion rotation = path->path().GetRotationAtDistance(along);
      // The offset from the nearest path point is split along the path's rotated axes: up gives
      // the distance to the side, minus right the height. Measuring this way follows the path's
      // bends and slopes, which world axes would not.
      engine::Vector3 offset = local - path->path().GetPointAtDistance(along);
      float side = engine::Dot(offset, rotation * engine::Vector3::up());
      float height = engine::Dot(offset, -(rotation * engine::Vector3::right()));
      // The nearest point is clamped to the path, so an object past an end lands on distance 0 or
      // on the full length. The margin of 0.01 catches both despite rounding, and also flags an
      // object right at an end.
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
      // Separate from the position checks above, so a misplaced drain can get two messages.
      if (object.CompareTag("DestroyEnergy") && (!HasCollider(object, mask, onMask) || !onMask)) {
        problems.push_back(where + ": the energy drain needs a collider on a layer the character's ray hits");
      }
    });
  }
  return problems;
}

}  // namespace game
