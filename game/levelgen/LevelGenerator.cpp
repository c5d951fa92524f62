#include "game/levelgen/LevelGenerator.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "engine/assets/JsonWriting.h"
#include "engine/math/BezierPath.h"
#include "engine/math/Mathf.h"
#include "engine/midi/Melody.h"
#include "game/levelgen/SongLayout.h"

namespace game {

namespace {

using Json = nlohmann::ordered_json;
using engine::Quaternion;
using engine::Vector3;

// The pieces a level is assembled from.
constexpr const char* KEY_WHITE = "prefabs/key_white.prefab.json";
constexpr const char* KEY_BLACK = "prefabs/key_black.prefab.json";
constexpr const char* KEY_BONUS = "prefabs/key_bonus.prefab.json";
constexpr const char* KEY_RESET = "prefabs/key_bonus_remove.prefab.json";
constexpr const char* STAR = "prefabs/star.prefab.json";
constexpr const char* OBSTACLE = "prefabs/rotating_obstacle.prefab.json";
constexpr const char* DRAIN = "prefabs/energy_drain.prefab.json";
constexpr const char* FINISH = "prefabs/finish.prefab.json";
constexpr const char* START_PLATFORM = "prefabs/start_pad.prefab.json";

constexpr float START_PAD = 3.0f;    // path before the first key
// The platform the character stands on before the first key is 3.4 units long; its centre
// lies this far before the first key's, so that it ends a little before that key (0.92 deep)
// and reaches back past the character's shadow.
constexpr float START_PLATFORM_BEFORE_FIRST_KEY = 2.3f;
constexpr float BONUS_GAP = 1.0f;    // between the last key and the bonus run
// The path ends on the last bonus key, a little past where the character's ray first finds
// it: a full bar pays for the whole run and the character reaches the path's end (and the
// finish cannons) on the frame after its last press. With less energy the run stops sooner.
constexpr float LAST_KEY_OVERLAP = 0.3f;
constexpr float FINISH_BEYOND = 1.6f;  // the finish mark stands this far past the path's end
constexpr float SEGMENT = 28.0f;     // path length between anchors
constexpr int SAFE_START = 10;       // the first keys are all white: time to get the hang of it
constexpr float STAR_HEIGHT = 0.45f;
constexpr float OBSTACLE_HEIGHT = 0.55f;
constexpr float DRAIN_SIDE = 0.85f;  // sideways offset of a drain pad's centre
constexpr float DRAIN_HEIGHT = 0.19f;
// A song level's first notes before any hazard: its first phrase, at least.
constexpr int SAFE_NOTES = 7;
// Room a song level's gap needs, between its two white keys' centres, for what it holds. An
// obstacle's blade reaches 1.2 units about its hub; with the half key (0.46) and the hand's
// reach on both sides the finger is up over neither key. A drain pad (0.9 long) leaves the
// hand room to steer off it and back; a star only needs to sit clear of both keys.
constexpr double OBSTACLE_ROOM = 4.5;
constexpr double DRAIN_ROOM = 3.0;
constexpr double STAR_ROOM = 2.0;

class Rng {
 public:
  explicit Rng(std::uint32_t seed) : state_(0x853C49E6748FEA9Bull ^ (std::uint64_t(seed) * 0x9E3779B97F4A7C15ull)) {}
  float Uniform() {  // [0, 1)
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<float>(state_ >> 40) / static_cast<float>(1u << 24);
  }
  float Range(float a, float b) { return a + (b - a) * Uniform(); }
  int Index(int n) { return std::min(n - 1, static_cast<int>(Uniform() * static_cast<float>(n))); }

 private:
  std::uint64_t state_;
};

Json Vec(Vector3 v) {
  return Json::array({engine::FloatToJson(v.x), engine::FloatToJson(v.y), engine::FloatToJson(v.z)});
}

// A key's pose on the path: upright, its forward along the path.
struct Pose {
  Vector3 position;
  Quaternion rotation;
  Vector3 side;  // to the walker's right
  Vector3 up;
};

Pose Upright(Vector3 position, Quaternion along) {
  Vector3 e = along.EulerAngles();
  Quaternion upright = Quaternion::Euler(e.x, e.y, e.z + 90);
  return {position, upright, along * Vector3::up(), upright * Vector3::up()};
}

Pose PoseAt(const engine::BezierPath& path, float distance) {
  return Upright(path.GetPointAtDistance(distance), path.GetRotationAtDistance(distance));
}

// Poses along the finished path at distances kept in double. The path's own lookups go
// through float distances from its start, which resolve to a thousandth of a unit only within
// the first few thousand units: a hundred thousand units out they are several thousandths off,
// and neighbouring keys would be visibly unevenly spaced. Past that range the vertex is found
// from the distance in double (the vertices are evenly spaced by arc length), and the pose
// blended between its neighbours as the path itself blends them.
class PathSampler {
 public:
  explicit PathSampler(const engine::BezierPath& path) : path_(path) {
    std::size_t vertices = path.Vertices().size();
    if (vertices > 1) vertexStep_ = static_cast<double>(path.Length()) / static_cast<double>(vertices - 1);
  }

  Pose At(double distance) const {
    if (distance < FLOAT_EXACT || vertexStep_ <= 0) {
      return PoseAt(path_, static_cast<float>(distance));
    }
    std::span<const Vector3> vertices = path_.Vertices();
    double at = std::min(distance / vertexStep_, static_cast<double>(vertices.size() - 1));
    std::size_t i = std::min(static_cast<std::size_t>(at), vertices.size() - 2);
    float fraction = static_cast<float>(at - static_cast<double>(i));
    auto rotation = [&](std::size_t v) {
      return path_.Rotation(v);
    };
    return Upright(engine::LerpUnclamped(vertices[i], vertices[i + 1], fraction),
                   engine::Slerp(rotation(i), rotation(i + 1), fraction));
  }

 private:
  // Float distances below this are exact to a two-thousandth of a unit.
  static constexpr double FLOAT_EXACT = 4096.0;
  const engine::BezierPath& path_;
  double vertexStep_ = 0;
};

Json Placed(const char* prefab, const std::string& name, Vector3 position, Quaternion rotation) {
  Json entry;
  entry["prefab"] = prefab;
  entry["name"] = name;
  entry["position"] = Vec(position);
  entry["rotation"] = Vec(rotation.EulerAngles());
  return entry;
}

std::string Numbered(const char* prefix, int n, int width = 3) {
  std::string digits = std::to_string(n);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
  return std::string(prefix) + " " + digits;
}

enum class Slot { White, Black, Reset };

// Black keys come in small groups (one to three, like the raised keys of a keyboard) with at
// least three white keys between groups; the first keys are all white.
std::vector<Slot> LayOutKeys(const LevelRecipe& recipe, Rng& rng) {
  std::vector<Slot> slots(static_cast<std::size_t>(recipe.keys), Slot::White);
  float meanGroup = 1.8f;
  float groupChance = recipe.blackDensity / (meanGroup * (1 - recipe.blackDensity) + recipe.blackDensity);
  int i = SAFE_START;
  while (i < recipe.keys - 3) {
    if (rng.Uniform() < groupChance * 1.6f) {
      float pick = rng.Uniform();
      int group = pick < 0.45f ? 1 : pick < 0.8f ? 2 : 3;
      for (int g = 0; g < group && i < recipe.keys - 3; ++g) slots[static_cast<std::size_t>(i++)] = Slot::Black;
      i += 3;
    } else {
      ++i;
    }
  }
  for (int r = 0; r < recipe.resets; ++r) {
    // A level shorter than its safe start has no room for one.
    int at = SAFE_START + rng.Index(std::max(1, recipe.keys - SAFE_START - 3));
    if (at < recipe.keys && slots[static_cast<std::size_t>(at)] == Slot::White) {
      slots[static_cast<std::size_t>(at)] = Slot::Reset;
    }
  }
  return slots;
}

// Picks key indices for pickups and hazards: white keys well clear of black keys and of each
// other, so that the finger has time to lift, land and steer.
std::vector<int> PickClearKeys(const std::vector<Slot>& slots, std::vector<int>& taken, int count,
                               int clearance, Rng& rng) {
  std::vector<int> picked;
  int n = static_cast<int>(slots.size());
  for (int attempt = 0; attempt < count * 60 && static_cast<int>(picked.size()) < count; ++attempt) {
    int at = SAFE_START + 4 + rng.Index(std::max(1, n - SAFE_START - 10));
    if (at >= n) continue;  // a level too short to have a place for it
    bool clear = true;
    for (int k = at - clearance; k <= at + clearance && clear; ++k) {
      if (k >= 0 && k < n && slots[static_cast<std::size_t>(k)] != Slot::White) clear = false;
    }
    for (int other : taken) {
      if (std::abs(other - at) < clearance * 2) clear = false;
    }
    if (!clear) continue;
    picked.push_back(at);
    taken.push_back(at);
  }
  std::sort(picked.begin(), picked.end());
  return picked;
}

// The heading takes a random turn at every anchor. Left to wander, that walk turns round
// sooner or later and a long level lays keys over the keys it has passed; so the heading is
// kept within recipe.maxHeading of the first direction (+Z), turned back off the bound rather
// than held at it so that the path keeps winding there. Every segment then gains at least
// cos(maxHeading) of its length in z; the curve between two anchors stays within a third of a
// segment of them, so within 60 degrees passes three or more segments apart lie a segment
// apart, and nearer ones are the same bend.
std::vector<Vector3> Anchors(const LevelRecipe& recipe, float length, Rng& rng) {
  std::vector<Vector3> anchors{{0, 0, 0}};
  int segments = std::max(1, static_cast<int>(std::ceil(length / SEGMENT)));
  const float bound = recipe.maxHeading * engine::Mathf::Deg2Rad;
  float heading = 0;
  float height = 0;
  for (int s = 1; s <= segments; ++s) {
    heading += rng.Range(-1, 1) * recipe.curviness * 55.0f * engine::Mathf::Deg2Rad;
    // One turn is at most 82.5 degrees (curviness 1.5), so one reflection brings it back
    // within any bound over half that.
    if (heading > bound) heading = 2 * bound - heading;
    if (heading < -bound) heading = -2 * bound - heading;
    height = engine::Mathf::Clamp(height + rng.Range(-1, 1) * recipe.slope, -6.0f, 6.0f);
    Vector3 last = anchors.back();
    float step = length / static_cast<float>(segments);
    anchors.push_back({last.x + std::sin(heading) * step, height, last.z + std::cos(heading) * step});
  }
  return anchors;
}

}  // namespace

namespace {

// What lies along a level's path before its bonus run, by distance from the path's start.
struct PathPlan {
  std::vector<double> keyAt;  // key centres, in path order
  std::vector<Slot> slots;    // each key's kind
  std::vector<double> stars, obstacles, drains;
};

// The curve through the anchors, scaled until it has exactly the length the level needs.
engine::BezierPath MakePath(const LevelRecipe& recipe, float length, Rng& rng, std::vector<Vector3>& anchors) {
  anchors = Anchors(recipe, length, rng);
  engine::BezierPath path = engine::BezierPath::FromAnchors(anchors);
  for (int i = 0; i < 3 && path.Length() > 0; ++i) {
    float factor = length / path.Length();
    for (Vector3& a : anchors) a = a * factor;
    path = engine::BezierPath::FromAnchors(anchors);
  }
  return path;
}

// The path's length: the keys, the gap, the bonus run at `spacing` and the last key's overlap.
float LevelLength(double keysEnd, const LevelRecipe& recipe, float spacing) {
  return static_cast<float>(keysEnd) + BONUS_GAP + recipe.bonusLength * spacing - spacing + LAST_KEY_OVERLAP;
}

// The level file of a plan: the keys and pickups where the plan puts them, the bonus run from
// `bonusStart` at `spacing`, the finish at the path's end.
Json Assemble(const LevelRecipe& recipe, const PathPlan& plan, const std::vector<Vector3>& anchors,
              const engine::BezierPath& path, double bonusStart, float spacing, Rng& rng) {
  // Distances along the path in double: a hundred thousand keys out, float steps are too
  // coarse to keep neighbouring keys evenly spaced.
  const PathSampler sampler(path);

  // Key names keep one width per level, so that they sort in path order in a list of them.
  const int keyCount = static_cast<int>(plan.keyAt.size());
  const int nameWidth = std::max(3, static_cast<int>(std::to_string(keyCount - 1).size()));
  Json keys = Json::array();
  for (int i = 0; i < keyCount; ++i) {
    const double along = plan.keyAt[static_cast<std::size_t>(i)];
    Pose pose = sampler.At(along);
    Slot slot = plan.slots[static_cast<std::size_t>(i)];
    const char* prefab = slot == Slot::Black ? KEY_BLACK : slot == Slot::Reset ? KEY_RESET : KEY_WHITE;
    Json key = Placed(prefab, Numbered("Key", i, nameWidth), pose.position, pose.rotation);
    key["components"]["Key"]["keyPositionOnPath"] = engine::FloatToJson(static_cast<float>(along));
    keys.push_back(std::move(key));
  }

  Json pickups = Json::array();
  for (std::size_t s = 0; s < plan.stars.size(); ++s) {
    Pose pose = sampler.At(plan.stars[s]);
    pickups.push_back(Placed(STAR, Numbered("Star", static_cast<int>(s), 2),
                             pose.position + pose.up * STAR_HEIGHT, pose.rotation));
  }
  for (std::size_t o = 0; o < plan.obstacles.size(); ++o) {
    Pose pose = sampler.At(plan.obstacles[o]);
    Json obstacle = Placed(OBSTACLE, Numbered("Obstacle", static_cast<int>(o), 2),
                           pose.position + pose.up * OBSTACLE_HEIGHT, pose.rotation);
    obstacle["components"]["RotatingObstacle"]["rotateSpeed"] = rng.Uniform() < 0.5f ? 140 : -140;
    pickups.push_back(std::move(obstacle));
  }
  for (std::size_t d = 0; d < plan.drains.size(); ++d) {
    Pose pose = sampler.At(plan.drains[d]);
    float side = rng.Uniform() < 0.5f ? DRAIN_SIDE : -DRAIN_SIDE;
    pickups.push_back(Placed(DRAIN, Numbered("Drain", static_cast<int>(d), 2),
                             pose.position + pose.side * side + pose.up * DRAIN_HEIGHT, pose.rotation));
  }

  // The bonus run: multipliers rising from x2 to x10, each key in its multiplier's colour.
  Json bonusKeys = Json::array();
  Json labels = Json::array();
  for (int j = 0; j < recipe.bonusLength; ++j) {
    double along = bonusStart + (j + 0.5) * static_cast<double>(spacing);
    Pose pose = sampler.At(along);
    int multiplier = recipe.bonusLength > 1
                         ? 2 + static_cast<int>(std::lround(8.0 * j / (recipe.bonusLength - 1)))
                         : 10;
    std::string name = Numbered("Bonus", j, 2);
    Json key = Placed(KEY_BONUS, name, pose.position, pose.rotation);
    key["components"]["Key"]["bonusPos"] = j;
    key["components"]["Key"]["keyPositionOnPath"] = engine::FloatToJson(static_cast<float>(along));
    key["objects"]["Label"]["components"]["TextLabel"]["text"] = "x" + std::to_string(multiplier);
    // Each multiplier has its colour: the run climbs the rainbow from x2 to x10.
    key["objects"]["Mesh"]["components"]["MeshRenderer"]["sharedMaterial"] =
        "materials/bonus_x" + std::to_string(multiplier) + ".mat.json";
    bonusKeys.push_back(std::move(key));
    labels.push_back(Json{{"ref", "Bonus Run/" + name + "/Label"}});
  }

  Pose end = PoseAt(path, path.Length());
  Vector3 ahead = path.GetDirectionAtDistance(path.Length());
  Json finish = Placed(FINISH, "Finish", end.position + ahead * FINISH_BEYOND, end.rotation);
  const double firstKey = plan.keyAt.empty() ? START_PAD : plan.keyAt.front();
  Pose start = sampler.At(firstKey - START_PLATFORM_BEFORE_FIRST_KEY);
  Json startPlatform = Placed(START_PLATFORM, "Start Pad", start.position, start.rotation);

  Json pathAnchors = Json::array();
  for (const Vector3& a : anchors) pathAnchors.push_back(Vec(a));

  Json logic;
  logic["type"] = "StandardLevelLogic";
  logic["useRandomColorScheme"] = recipe.randomColorScheme;
  logic["colorSchemeIndex"] = recipe.colorSchemeIndex;
  logic["energyPercent"] = engine::FloatToJson(recipe.startEnergy);
  logic["scores"] = 0;
  Json generator;
  generator["type"] = "KeysGenerator";
  generator["intervalBetween"] = engine::FloatToJson(spacing);
  generator["bonusLength"] = recipe.bonusLength;
  generator["bonusTextUI"] = Json{{"ref", "Bonus Run"}};
  generator["xTexts"] = labels;

  Json root;
  root["name"] = recipe.name;
  Json song;
  song["type"] = "LevelSong";
  song["melody"] = recipe.melody.empty() ? std::string(LevelRecipe::kDefaultMelody) : recipe.melody;
  root["components"] = Json::array({logic, generator, song});
  root["children"] = Json::array({
      Json{{"name", "Path"}, {"components", Json::array({Json{{"type", "PathComponent"}, {"anchors", pathAnchors}}})}},
      Json{{"name", "Keys"}, {"children", keys}},
      Json{{"name", "Pickups"}, {"children", pickups}},
      Json{{"name", "Bonus Run"}, {"children", bonusKeys}},
      finish,
      startPlatform,
  });
  Json level;
  level["type"] = "Prefab";
  level["root"] = std::move(root);
  return level;
}

}  // namespace

Json GenerateLevel(const LevelRecipe& recipe) {
  Rng rng(recipe.seed);
  const float spacing = recipe.keySpacing;
  const double keysEnd = START_PAD + recipe.keys * static_cast<double>(spacing);
  // The length in float as it always was, so that shipped levels come out as before.
  const float length =
      START_PAD + recipe.keys * spacing + BONUS_GAP + recipe.bonusLength * spacing - spacing + LAST_KEY_OVERLAP;
  std::vector<Vector3> anchors;
  const engine::BezierPath path = MakePath(recipe, length, rng, anchors);

  PathPlan plan;
  plan.slots = LayOutKeys(recipe, rng);
  std::vector<int> taken;
  std::vector<int> obstacles = PickClearKeys(plan.slots, taken, recipe.obstacles, 4, rng);
  std::vector<int> drains = PickClearKeys(plan.slots, taken, recipe.drains, 5, rng);
  std::vector<int> stars = PickClearKeys(plan.slots, taken, recipe.stars, 2, rng);
  auto keyDistance = [&](int i) { return START_PAD + (i + 0.5) * static_cast<double>(spacing); };
  for (int i = 0; i < recipe.keys; ++i) plan.keyAt.push_back(keyDistance(i));
  for (int i : obstacles) plan.obstacles.push_back(keyDistance(i));
  for (int i : drains) plan.drains.push_back(keyDistance(i));
  for (int i : stars) plan.stars.push_back(keyDistance(i));
  return Assemble(recipe, plan, anchors, path, keysEnd + BONUS_GAP, spacing, rng);
}

SongLevel GenerateSongLevel(const LevelRecipe& recipe, const SongLayout& layout) {
  Rng rng(recipe.seed);
  SongLevel made;
  const float spacing = recipe.keySpacing;

  // One white key per note, each the walk's distance from the one before.
  PathPlan plan;
  double at = START_PAD + 0.5;
  for (std::size_t i = 0; i <= layout.gaps.size(); ++i) {
    plan.keyAt.push_back(at);
    plan.slots.push_back(Slot::White);
    if (i < layout.gaps.size()) at += layout.gaps[i];
  }
  const std::vector<double> notesAt = plan.keyAt;
  const double keysEnd = plan.keyAt.back() + 0.5;
  std::vector<Vector3> anchors;
  const engine::BezierPath path = MakePath(recipe, LevelLength(keysEnd, recipe, spacing), rng, anchors);

  // The hazards go only into the gaps after phrase ends, never between two notes of a phrase,
  // one to a gap, and only where the gap has room to lift, steer and land again. The first
  // phrase is left clear, to get the hang of the song.
  std::vector<int> breaks;
  for (int end : layout.phraseEnds) {
    if (end >= SAFE_NOTES && end + 1 < static_cast<int>(notesAt.size())) breaks.push_back(end);
  }
  for (std::size_t i = breaks.size(); i > 1; --i) {
    std::swap(breaks[i - 1], breaks[static_cast<std::size_t>(rng.Index(static_cast<int>(i)))]);
  }
  std::vector<bool> used(breaks.size(), false);
  auto room = [&](std::size_t b) { return static_cast<double>(layout.gaps[static_cast<std::size_t>(breaks[b])]); };
  auto middle = [&](std::size_t b) { return notesAt[static_cast<std::size_t>(breaks[b])] + room(b) / 2; };
  auto fill = [&](int wanted, double needs, std::vector<double>& into) {
    for (std::size_t b = 0; b < breaks.size() && static_cast<int>(into.size()) < wanted; ++b) {
      if (used[b] || room(b) < needs) continue;
      used[b] = true;
      into.push_back(middle(b));
    }
  };
  fill(recipe.obstacles, OBSTACLE_ROOM, plan.obstacles);
  fill(recipe.drains, DRAIN_ROOM, plan.drains);
  fill(recipe.stars, STAR_ROOM, plan.stars);
  // Black keys: groups of one or two, a key's length apart and from the white keys around.
  const int blackWanted = static_cast<int>(std::lround(recipe.blackDensity * static_cast<float>(notesAt.size())));
  std::vector<std::pair<double, int>> blackGroups;  // gap start, keys
  for (std::size_t b = 0; b < breaks.size() && made.blackKeys < blackWanted; ++b) {
    const int fits = static_cast<int>(std::floor(room(b) / SongLayout::MIN_GAP)) - 1;
    if (used[b] || fits < 1) continue;
    used[b] = true;
    const int group = std::min({1 + rng.Index(2), fits, blackWanted - made.blackKeys});
    const double start = notesAt[static_cast<std::size_t>(breaks[b])];
    for (int k = 1; k <= group; ++k) {
      plan.keyAt.push_back(start + room(b) * k / (group + 1));
      plan.slots.push_back(Slot::Black);
    }
    made.blackKeys += group;
  }
  for (std::vector<double>* list : {&plan.obstacles, &plan.drains, &plan.stars}) std::sort(list->begin(), list->end());
  // Keys in path order, so that their names follow the path.
  std::vector<std::size_t> order(plan.keyAt.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return plan.keyAt[x] < plan.keyAt[y]; });
  PathPlan sorted = plan;
  for (std::size_t i = 0; i < order.size(); ++i) {
    sorted.keyAt[i] = plan.keyAt[order[i]];
    sorted.slots[i] = plan.slots[order[i]];
  }
  made.stars = static_cast<int>(plan.stars.size());
  made.obstacles = static_cast<int>(plan.obstacles.size());
  made.drains = static_cast<int>(plan.drains.size());
  made.phrases = static_cast<int>(layout.phraseEnds.size()) + 1;
  made.level = Assemble(recipe, sorted, anchors, path, keysEnd + BONUS_GAP, spacing, rng);
  return made;
}

Json GenerateBonusLevel(const BonusRecipe& recipe) {
  Rng rng(recipe.seed);
  constexpr float WHITE_WIDTH = 1.05f;
  // Black keys sit between whites 0-1, 1-2, 3-4, 4-5 and 5-6, as on a piano.
  constexpr int BLACK_AFTER[5] = {0, 1, 3, 4, 5};

  // The keyboard's chromatic octave from C4: the white keys' and the black keys' semitones.
  constexpr int WHITE_SEMITONE[7] = {0, 2, 4, 5, 7, 9, 11};
  constexpr int BLACK_SEMITONE[5] = {1, 3, 6, 8, 10};
  constexpr int LOWEST = 60;

  Json keyboard = Json::array();
  for (int w = 0; w < 7; ++w) {
    float x = (static_cast<float>(w) - 3.0f) * WHITE_WIDTH;
    Json key = Placed("prefabs/bonus_key_white.prefab.json", "White " + std::to_string(w + 1),
                      {x, 0, 0}, Quaternion::identity());
    key["components"]["BonusPianoKey"]["note"] = engine::midi::NoteName(LOWEST + WHITE_SEMITONE[w]);
    keyboard.push_back(std::move(key));
  }
  for (int b = 0; b < 5; ++b) {
    float x = (static_cast<float>(BLACK_AFTER[b]) - 2.5f) * WHITE_WIDTH;
    Json key = Placed("prefabs/bonus_key_black.prefab.json", "Black " + std::to_string(b + 1),
                      {x, 0.3f, 0.9f}, Quaternion::identity());
    key["components"]["BonusPianoKey"]["note"] = engine::midi::NoteName(LOWEST + BLACK_SEMITONE[b]);
    keyboard.push_back(std::move(key));
  }

  Json melody = Json::array();
  engine::midi::MelodyParse tune;
  if (!recipe.tune.empty()) tune = engine::midi::ParseMelody(recipe.tune);
  if (tune.melody) {
    // The lit keys follow the tune: each note on the key of its pitch class.
    for (const engine::midi::MelodyNote& note : tune.melody->notes) {
      if (note.IsRest()) continue;
      int semitone = note.pitch % 12;
      const int* white = std::find(std::begin(WHITE_SEMITONE), std::end(WHITE_SEMITONE), semitone);
      const int* black = std::find(std::begin(BLACK_SEMITONE), std::end(BLACK_SEMITONE), semitone);
      melody.push_back(white != std::end(WHITE_SEMITONE) ? static_cast<int>(white - WHITE_SEMITONE)
                                                          : 7 + static_cast<int>(black - BLACK_SEMITONE));
    }
  } else {
    // A melody that mostly steps between neighbouring white keys, with a leap now and then and
    // a black key for colour; never the same key twice in a row.
    int current = 2;
    for (int n = 0; n < recipe.notes; ++n) {
      int next;
      if (rng.Uniform() < recipe.blackShare) {
        next = 7 + rng.Index(5);
      } else {
        int white = current >= 7 ? BLACK_AFTER[current - 7] : current;
        int step = rng.Uniform() < 0.75f ? (rng.Uniform() < 0.5f ? -1 : 1) : (rng.Uniform() < 0.5f ? -3 : 3);
        next = std::clamp(white + step, 0, 6);
        if (next == current) next = white + (white < 3 ? 2 : -2);
      }
      if (next == current) next = (next + 1) % 7;
      melody.push_back(next);
      current = next;
    }
  }

  Json logic;
  logic["type"] = "BonusLevelLogic";
  logic["useRandomColorScheme"] = false;
  logic["colorSchemeIndex"] = recipe.colorSchemeIndex;
  logic["energyPercent"] = engine::FloatToJson(recipe.startEnergy);
  logic["scores"] = 0;
  Json play;
  play["type"] = "BonusKeyboard";
  play["melody"] = melody;
  play["startInterval"] = engine::FloatToJson(recipe.startInterval);
  play["endInterval"] = engine::FloatToJson(recipe.endInterval);
  play["cameraMount"] = Json{{"ref", "Camera Mount"}};

  Json root;
  root["name"] = recipe.name;
  root["components"] = Json::array({logic, play});
  root["children"] = Json::array({
      // Every level carries a path; this one is only as long as the keyboard is wide.
      Json{{"name", "Path"},
           {"components", Json::array({Json{{"type", "PathComponent"},
                                            {"anchors", Json::array({Vec({-4, 0, -2}), Vec({4, 0, -2})})}}})}},
      Json{{"name", "Camera Mount"}, {"position", Vec({0, 10.5f, -8.0f})}, {"rotation", Vec({52, 0, 0})}},
      Json{{"name", "Keyboard"}, {"children", keyboard}},
      Placed("prefabs/bonus_stage.prefab.json", "Stage", {0, -0.3f, 1}, Quaternion::identity()),
  });
  Json level;
  level["type"] = "Prefab";
  level["root"] = std::move(root);
  return level;
}

bool ShippedBonusRecipe(const std::string& stem, BonusRecipe& r) {
  if (stem == "bonus_01") {
    // Twinkle, Twinkle, Little Star: its first two lines and the next ones' start, 24 notes as
    // the challenge always had (each hit draws once from the seeded generator, for its note).
    r = BonusRecipe{.name = "Bonus 01", .seed = 701, .notes = 24, .colorSchemeIndex = 1,
                    .tune = "C4/4 C4/4 G4/4 G4/4 | A4/4 A4/4 G4/2 | F4/4 F4/4 E4/4 E4/4 | D4/4 D4/4 C4/2 | "
                            "G4/4 G4/4 F4/4 F4/4 | E4/4 E4/4 D4/2 | G4/4 G4/4 F4/2"};
    return true;
  }
  if (stem == "bonus_02") {
    // Ode to Joy: its first line and the second up to the closing note, 28 notes as before.
    r = BonusRecipe{.name = "Bonus 02", .seed = 702, .notes = 28, .startInterval = 0.85f,
                    .endInterval = 0.45f, .blackShare = 0.25f, .colorSchemeIndex = 3,
                    .tune = "E4/4 E4/4 F4/4 G4/4 | G4/4 F4/4 E4/4 D4/4 | C4/4 C4/4 D4/4 E4/4 | E4/4. D4/8 D4/2 | "
                            "E4/4 E4/4 F4/4 G4/4 | G4/4 F4/4 E4/4 D4/4 | C4/4 C4/4 D4/4 E4/4 | D4/1"};
    return true;
  }
  return false;
}

// The tune of each shipped standard level (all public domain).
static const char* ShippedMelody(const std::string& stem) {
  struct Entry {
    const char* stem;
    const char* melody;
  };
  static const Entry entries[] = {
      // Ode to Joy
      {"level_01",
       "@132 E4/4 E4/4 F4/4 G4/4 | G4/4 F4/4 E4/4 D4/4 | C4/4 C4/4 D4/4 E4/4 | E4/4. D4/8 D4/2 | E4/4 E4/4 F4/4 G4/4 | G4/4 F4/4 E4/4 D4/4 | C4/4 C4/4 D4/4 E4/4 | D4/4. C4/8 C4/2 | D4/4 D4/4 E4/4 C4/4 | D4/4 E4/8 F4/8 E4/4 C4/4 | D4/4 E4/8 F4/8 E4/4 D4/4 | C4/4 D4/4 G3/2 | E4/4 E4/4 F4/4 G4/4 | G4/4 F4/4 E4/4 D4/4 | C4/4 C4/4 D4/4 E4/4 | D4/4. C4/8 C4/2"},
      // Twinkle, Twinkle, Little Star
      {"level_02",
       "@112 C4/4 C4/4 G4/4 G4/4 | A4/4 A4/4 G4/2 | F4/4 F4/4 E4/4 E4/4 | D4/4 D4/4 C4/2 | G4/4 G4/4 F4/4 F4/4 | E4/4 E4/4 D4/2 | G4/4 G4/4 F4/4 F4/4 | E4/4 E4/4 D4/2 | C4/4 C4/4 G4/4 G4/4 | A4/4 A4/4 G4/2 | F4/4 F4/4 E4/4 E4/4 | D4/4 D4/4 C4/2"},
      // Frere Jacques
      {"level_03",
       "@120 C4/4 D4/4 E4/4 C4/4 | C4/4 D4/4 E4/4 C4/4 | E4/4 F4/4 G4/2 | E4/4 F4/4 G4/2 | G4/8 A4/8 G4/8 F4/8 E4/4 C4/4 | G4/8 A4/8 G4/8 F4/8 E4/4 C4/4 | C4/4 G3/4 C4/2 | C4/4 G3/4 C4/2"},
      // Jingle Bells
      {"level_04",
       "@144 E4/4 E4/4 E4/2 | E4/4 E4/4 E4/2 | E4/4 G4/4 C4/4. D4/8 | E4/1 | F4/4 F4/4 F4/4. F4/8 | F4/4 E4/4 E4/4 E4/8 E4/8 | E4/4 D4/4 D4/4 E4/4 | D4/2 G4/2 | E4/4 E4/4 E4/2 | E4/4 E4/4 E4/2 | E4/4 G4/4 C4/4. D4/8 | E4/1 | F4/4 F4/4 F4/4 F4/4 | F4/4 E4/4 E4/4 E4/8 E4/8 | G4/4 G4/4 F4/4 D4/4 | C4/1"},
      // Minuet in G
      {"level_05",
       "@120 D5/4 G4/8 A4/8 B4/8 C5/8 | D5/4 G4/4 G4/4 | E5/4 C5/8 D5/8 E5/8 F#5/8 | G5/4 G4/4 G4/4 | C5/4 D5/8 C5/8 B4/8 A4/8 | B4/4 C5/8 B4/8 A4/8 G4/8 | F#4/4 G4/8 A4/8 B4/8 G4/8 | A4/2. | D5/4 G4/8 A4/8 B4/8 C5/8 | D5/4 G4/4 G4/4 | E5/4 C5/8 D5/8 E5/8 F#5/8 | G5/4 G4/4 G4/4 | C5/4 D5/8 C5/8 B4/8 A4/8 | B4/4 C5/8 B4/8 A4/8 G4/8 | A4/4 B4/8 A4/8 G4/8 F#4/8 | G4/2."},
      // Oh! Susanna
      {"random_01",
       "@132 C4/8 D4/8 | E4/4 G4/4 G4/4. A4/8 | G4/4 E4/4 C4/4. D4/8 | E4/4 E4/4 D4/4 C4/4 | D4/2. C4/8 D4/8 | E4/4 G4/4 G4/4. A4/8 | G4/4 E4/4 C4/4. D4/8 | E4/4 E4/4 D4/4 D4/4 | C4/2. R/4 | F4/2 F4/2 | A4/4 A4/2 A4/4 | G4/4 G4/4 E4/4 C4/4 | D4/2. C4/8 D4/8 | E4/4 G4/4 G4/4. A4/8 | G4/4 E4/4 C4/4. D4/8 | E4/4 E4/4 D4/4 D4/4 | C4/2."},
      // Amazing Grace
      {"random_02",
       "@96 G3/4 | C4/2 E4/8 C4/8 | E4/2 D4/4 | C4/2 A3/4 | G3/2 G3/4 | C4/2 E4/8 C4/8 | E4/2 D4/8 E4/8 | G4/2. | G4/2 E4/8 G4/8 | G4/8 E4/8 C4/2 | G3/4. A3/8 C4/8 A3/8 | G3/2 G3/4 | C4/2 E4/8 C4/8 | E4/2 D4/4 | C4/2."},
      // Brahms' Lullaby
      {"random_03",
       "@100 E4/8 E4/8 | G4/4. E4/8 E4/4 | G4/2 E4/8 G4/8 | C5/4 B4/4. A4/8 | A4/4 G4/4 D4/8 E4/8 | F4/4 D4/4 D4/8 E4/8 | F4/2 D4/8 F4/8 | B4/8 A4/8 G4/4 B4/4 | C5/2 C4/8 C4/8 | C5/2 A4/8 F4/8 | G4/2 E4/8 C4/8 | F4/4 G4/4 A4/4 | G4/2 C4/8 C4/8 | C5/2 A4/8 F4/8 | G4/2 E4/8 C4/8 | F4/4 E4/4 D4/4 | C4/2."},
  };
  for (const Entry& entry : entries) {
    if (stem == entry.stem) return entry.melody;
  }
  return "";
}

bool ShippedRecipe(const std::string& stem, LevelRecipe& r) {
  // The shipped levels are short enough to wind freely without coming back across
  // themselves (the validator would name the keys they stacked); a full turn either way keeps
  // their files as they are.
  constexpr float FREE = 360.0f;
  struct Entry {
    const char* stem;
    LevelRecipe recipe;
  };
  static const Entry entries[] = {
      {"level_01", {.name = "Level 01", .seed = 101, .keys = 190, .curviness = 0.25f,
                    .maxHeading = FREE, .blackDensity = 0.05f, .stars = 5, .obstacles = 1,
                    .drains = 0, .resets = 0, .colorSchemeIndex = 0}},
      {"level_02", {.name = "Level 02", .seed = 202, .keys = 220, .curviness = 0.4f,
                    .maxHeading = FREE, .blackDensity = 0.09f, .stars = 5, .obstacles = 2,
                    .drains = 1, .resets = 1, .colorSchemeIndex = 1}},
      {"level_03", {.name = "Level 03", .seed = 303, .keys = 260, .curviness = 0.55f, .slope = 1.0f,
                    .maxHeading = FREE, .blackDensity = 0.12f, .stars = 4, .obstacles = 3,
                    .drains = 1, .resets = 1, .colorSchemeIndex = 2}},
      {"level_04", {.name = "Level 04", .seed = 404, .keys = 300, .curviness = 0.7f, .slope = 1.5f,
                    .maxHeading = FREE, .blackDensity = 0.16f, .stars = 4, .obstacles = 4,
                    .drains = 2, .resets = 2, .colorSchemeIndex = 3}},
      {"level_05", {.name = "Level 05", .seed = 505, .keys = 340, .curviness = 0.85f, .slope = 2.0f,
                    .maxHeading = FREE, .blackDensity = 0.2f, .stars = 3, .obstacles = 5,
                    .drains = 3, .resets = 2, .colorSchemeIndex = 4}},
      {"random_01", {.name = "Random 01", .seed = 611, .keys = 240, .curviness = 0.6f, .slope = 1.0f,
                     .maxHeading = FREE, .blackDensity = 0.14f, .stars = 4, .obstacles = 3,
                     .drains = 2, .resets = 1, .randomColorScheme = true}},
      {"random_02", {.name = "Random 02", .seed = 622, .keys = 280, .curviness = 0.9f, .slope = 1.5f,
                     .maxHeading = FREE, .blackDensity = 0.18f, .stars = 4, .obstacles = 4,
                     .drains = 2, .resets = 2, .randomColorScheme = true}},
      {"random_03", {.name = "Random 03", .seed = 633, .keys = 320, .curviness = 1.0f, .slope = 2.0f,
                     .maxHeading = FREE, .blackDensity = 0.2f, .stars = 3, .obstacles = 5,
                     .drains = 3, .resets = 2, .randomColorScheme = true}},
  };
  for (const Entry& entry : entries) {
    if (stem == entry.stem) {
      r = entry.recipe;
      r.melody = ShippedMelody(stem);
      return true;
    }
  }
  return false;
}

}  // namespace game
