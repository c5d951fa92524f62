#include "game/level/KeyVisuals.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/anim/Animation.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/Prefab.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneCloner.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/level/Key.h"
#include "game/level/LevelLogic.h"

namespace game {

namespace {

// The sweeps of a frame: keys of the cells around the camera looked at for coming into reach,
// and lent looks looked at for keys gone out of it (at least; a large pool is gone through in
// LOOK_ROUNDS frames).
constexpr int KEYS_PER_FRAME = 32;
constexpr int COLUMN_COST = 8;
constexpr std::size_t LOOKS_PER_FRAME = 8;
constexpr std::size_t LOOK_ROUNDS = 32;
// The fastest walk (the bonus run with the finger up) covers about half a metre a frame; what
// one sweep of the looks lags behind the camera, and how far the camera stands from the keys,
// at most, are allowed for when the pools are made.
constexpr float SWEEP_LAG = 16;
constexpr float EYE_OFF_PATH = 32;
// A camera moved farther than this between two frames has been put somewhere else: every key
// is looked at again at once.
constexpr float JUMP = KeyVisuals::CELL;
// How far from the key's origin its look can reach, beyond the fog's end.
constexpr float KEY_REACH = 3;

bool IsPlainKey(const engine::GameObject& root, const engine::AssetDatabase& assets) {
  const auto& components = root.components();
  if (components.size() < 3 || !root.GetComponent<Key>()) return false;
  if (!dynamic_cast<const engine::Animation*>(components.back().get())) return false;
  const auto& children = root.transform().children();
  if (children.size() != 1) return false;
  const engine::GameObject& mesh = children[0]->gameObject();
  if (!mesh.transform().children().empty() || mesh.components().size() != 3) return false;
  if (!mesh.GetComponent<engine::MeshFilter>() || !mesh.GetComponent<engine::MeshRenderer>()) {
    return false;
  }
  // Template instances inside the key would be left out of the lighter copy.
  auto* prefab = dynamic_cast<const engine::Prefab*>(assets.AssetOf(&root));
  return !prefab || (prefab->InstancesUnder(root).empty() && prefab->InstancesUnder(mesh).empty());
}

// The key's own object without its look: its header and every root component but the last
// (the Animation), in order.
std::unique_ptr<engine::GameObject> LighterCopy(const engine::GameObject& full) {
  const auto& components = full.components();
  auto lighter = std::make_unique<engine::GameObject>(full.name(), nullptr, components.size() - 1);
  lighter->tag = full.tag;
  lighter->layer = full.layer;
  if (!full.activeSelf()) lighter->SetActive(false);
  engine::Transform& to = lighter->transform();
  const engine::Transform& from = full.transform();
  to.SetLocalPosition(from.localPosition());
  to.SetLocalRotation(from.localRotation());
  to.SetLocalScale(from.localScale());
  for (std::size_t i = 1; i + 1 < components.size(); ++i) {
    std::unique_ptr<engine::Component> copy = engine::SceneCloner::CopyComponent(*components[i]);
    if (!copy) return nullptr;
    lighter->AddComponent(std::move(copy));
  }
  return lighter;
}

float SquaredDistance(engine::Vector3 a, engine::Vector3 b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

KeyVisuals::Templates KeyVisuals::Templates::For(const LevelLogic& levelTemplate,
                                                 const engine::AssetDatabase& assets) {
  engine::Object::IdsApart apart;
  Templates made;
  auto* prefab = dynamic_cast<const engine::Prefab*>(assets.AssetOf(&levelTemplate.gameObject()));
  if (!prefab) return made;
  std::vector<const engine::GameObject*> refused;
  prefab->ForEachInstance([&](const engine::CompactInstance& instance) {
    const engine::GameObject* source = instance.source.get();
    if (!source) return;
    for (const auto& kind : made.kinds_) {
      if (kind->full == source) return;
    }
    if (std::find(refused.begin(), refused.end(), source) != refused.end()) return;
    std::unique_ptr<engine::GameObject> lighter;
    if (IsPlainKey(*source, assets)) lighter = LighterCopy(*source);
    if (!lighter) {
      refused.push_back(source);
      return;
    }
    auto kind = std::make_unique<Kind>();
    kind->full = source;
    kind->lighter = std::move(lighter);
    made.kinds_.push_back(std::move(kind));
  });
  for (const auto& kind : made.kinds_) {
    made.standIns_.push_back({kind->full, kind->lighter.get(), &kind->copies});
  }
  return made;
}

KeyVisuals* KeyVisuals::AddTo(LevelLogic& level, Templates templates) {
  engine::Object::IdsApart apart;
  auto* visuals = level.gameObject().AddComponent<KeyVisuals>();
  visuals->Begin(std::move(templates));
  return visuals;
}

KeyVisuals::KeyVisuals() = default;
KeyVisuals::~KeyVisuals() = default;

// Ordered by column (x), then by z within a column, so that a column's cells in a range of z
// lie side by side in cells_, and their keys in entries_.
std::int64_t KeyVisuals::CellId(int x, int z) {
  return static_cast<std::int64_t>(x) * (std::int64_t{1} << 32) + (static_cast<std::int64_t>(z) + Z_BIAS);
}

int KeyVisuals::CellX(std::int64_t id) { return static_cast<int>(id >> 32); }
int KeyVisuals::CellZ(std::int64_t id) {
  return static_cast<int>((id & 0xFFFFFFFF) - Z_BIAS);
}

int KeyVisuals::CellCoordinate(float metres) const {
  const float cell = std::floor(metres / CELL);
  // Far outside any level (or not a number): the clamp only keeps the conversion defined.
  if (std::isnan(cell)) return 0;
  return static_cast<int>(std::clamp(cell, -1e9f, 1e9f));
}

engine::Vector3 KeyVisuals::Eye() const {
  if (engine::Camera* camera = engine::Camera::main(world())) return camera->transform().position();
  if (LevelLogic* level = GetComponent<LevelLogic>(); level && level->mainPlayer()) {
    return level->mainPlayer()->transform().position();
  }
  return transform().position();
}

void KeyVisuals::Begin(Templates templates) {
  templates_ = std::move(templates);
  const engine::World& w = world();
  const float fogEnd = w.renderSettings.fog ? w.renderSettings.fogEndDistance : 0;
  if (fogEnd <= 0) {
    // Nothing fades out of sight: every key keeps a look.
    reachIn_ = reachOut_ = INFINITY;
  } else {
    reachIn_ = fogEnd + KEY_REACH + MARGIN;
    reachOut_ = reachIn_ + MARGIN;
  }

  // The keys, by kind, in cells of the ground plane.
  std::vector<std::pair<std::int64_t, std::uint32_t>> byCell;
  std::size_t total = 0;
  for (const auto& kind : templates_.kinds_) total += kind->copies.size();
  entries_.reserve(total);
  byCell.reserve(total);
  std::vector<Entry> unsorted;
  unsorted.reserve(total);
  for (const auto& kind : templates_.kinds_) {
    if (groups_.size() == UINT8_MAX) break;  // a level of that many kinds keeps the rest bare
    const auto group = static_cast<std::uint8_t>(groups_.size());
    groups_.push_back({kind->full, {}, 0});
    for (engine::GameObject* copy : kind->copies) {
      Key* key = copy->GetComponent<Key>();
      if (!key || copy->destroyPending()) continue;
      // Room for the look, so that lending it allocates nothing.
      copy->transform().ReserveChildren(1);
      groups_[group].keys += 1;
      Entry entry;
      entry.key = key;
      entry.group = group;
      entry.at = copy->transform().position();
      byCell.emplace_back(CellId(CellCoordinate(entry.at.x), CellCoordinate(entry.at.z)),
                          static_cast<std::uint32_t>(unsorted.size()));
      unsorted.push_back(entry);
    }
    // The copies were only needed to find the keys.
    std::vector<engine::GameObject*>().swap(kind->copies);
  }
  std::stable_sort(byCell.begin(), byCell.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < byCell.size(); ++i) {
    if (i == 0 || byCell[i].first != byCell[i - 1].first) {
      cells_.push_back({byCell[i].first, static_cast<std::uint32_t>(i)});
    }
    entries_.push_back(unsorted[byCell[i].second]);
  }
  cells_.shrink_to_fit();

  const int reachCells =
      std::isfinite(reachOut_)
          ? static_cast<int>(std::ceil((reachOut_ + SWEEP_LAG + EYE_OFF_PATH) / CELL)) + 1
          : INT32_MAX / 4;
  sweepReach_ = std::isfinite(reachIn_) ? static_cast<int>(std::ceil(reachIn_ / CELL)) + 1 : 0;
  // The looks wait under a holder of their own, active, with their renderers off: the
  // animations stay members of their system, whose lists then never change size in play,
  // and the list of enabled renderers has room for every look from their first enabling.
  engine::GameObject* holder = world().CreateGameObject("Key looks", &transform());
  holder_ = holder;
  for (std::size_t g = 0; g < groups_.size(); ++g) {
    MakeLooks(static_cast<std::uint8_t>(g), PoolNeeded(static_cast<std::uint8_t>(g), reachCells));
  }
  for (const Look& look : looks_) look.renderer->SetEnabled(false);
  begun_ = true;
  lastEye_ = Eye();
  SweepAll(lastEye_);
}

std::size_t KeyVisuals::PoolNeeded(std::uint8_t group, int reachCells) const {
  const std::size_t keys = groups_[group].keys;
  if (cells_.empty()) return 0;
  // The most keys of the group in any square of cells the camera can see from a cell with
  // keys: counted with sums over the grid of the cells' box.
  int minX = INT32_MAX, maxX = INT32_MIN, minZ = INT32_MAX, maxZ = INT32_MIN;
  for (const Cell& cell : cells_) {
    const int x = CellX(cell.id);
    const int z = CellZ(cell.id);
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minZ = std::min(minZ, z), maxZ = std::max(maxZ, z);
  }
  const long long width = static_cast<long long>(maxX) - minX + 1;
  const long long depth = static_cast<long long>(maxZ) - minZ + 1;
  if (width > 4096 || depth > 4096 || reachCells > 4096) return keys;
  std::vector<std::uint32_t> sums(static_cast<std::size_t>((width + 1) * (depth + 1)), 0);
  auto at = [&](long long x, long long z) -> std::uint32_t& {
    return sums[static_cast<std::size_t>(z * (width + 1) + x)];
  };
  for (std::size_t c = 0; c < cells_.size(); ++c) {
    const std::uint32_t end =
        c + 1 < cells_.size() ? cells_[c + 1].first : static_cast<std::uint32_t>(entries_.size());
    std::uint32_t count = 0;
    for (std::uint32_t i = cells_[c].first; i < end; ++i) count += entries_[i].group == group;
    const long long x = static_cast<long long>(CellX(cells_[c].id)) - minX;
    const long long z = static_cast<long long>(CellZ(cells_[c].id)) - minZ;
    at(x + 1, z + 1) += count;
  }
  for (long long z = 1; z <= depth; ++z) {
    for (long long x = 1; x <= width; ++x) at(x, z) += at(x - 1, z) + at(x, z - 1) - at(x - 1, z - 1);
  }
  std::size_t most = 0;
  for (const Cell& cell : cells_) {
    const long long x = static_cast<long long>(CellX(cell.id)) - minX;
    const long long z = static_cast<long long>(CellZ(cell.id)) - minZ;
    const long long x0 = std::max(0LL, x - reachCells), x1 = std::min(width, x + reachCells + 1);
    const long long z0 = std::max(0LL, z - reachCells), z1 = std::min(depth, z + reachCells + 1);
    const std::size_t inside = at(x1, z1) - at(x0, z1) - at(x1, z0) + at(x0, z0);
    most = std::max(most, inside);
  }
  return std::min(most, keys);
}

void KeyVisuals::MakeLooks(std::uint8_t group, std::size_t count) {
  Group& g = groups_[group];
  engine::Transform* parent = &holder_->transform();
  const engine::GameObject& full = *g.full;
  const auto* animation = static_cast<const engine::Animation*>(full.components().back().get());
  const engine::GameObject& meshTemplate = full.transform().children()[0]->gameObject();
  engine::World& w = world();
  count = std::min<std::size_t>(count, NONE - looks_.size());
  g.spare.reserve(count);
  looks_.reserve(looks_.size() + count);
  for (std::size_t i = 0; i < count; ++i) {
    engine::GameObject* object = w.CreateGameObject(full.name() + " look", parent);
    object->tag = full.tag;
    object->layer = full.layer;
    engine::GameObject* mesh = w.Instantiate(meshTemplate, &object->transform());
    mesh->SetName(meshTemplate.name());
    std::unique_ptr<engine::Component> player = engine::SceneCloner::CopyComponent(*animation);
    auto* playing = static_cast<engine::Animation*>(object->AddComponent(std::move(player)));
    Look look;
    look.object = object;
    look.renderer = mesh->GetComponent<engine::MeshRenderer>();
    // The shape is built now, before the level is first drawn: whole keys had theirs built by
    // that first drawing ahead of the shapes of what follows them in the level (the bonus
    // run, the finish), and the renderer orders its batches by the order meshes were made in,
    // so the draws keep their order (where two surfaces meet at one depth, the first drawn
    // shows).
    if (i == 0) {
      if (const auto* filter = mesh->GetComponent<engine::MeshFilter>()) filter->mesh();
    }
    look.animation = playing;
    look.group = group;
    g.spare.push_back(static_cast<std::uint16_t>(looks_.size()));
    looks_.push_back(look);
  }
  spareCount_ += count;
}

bool KeyVisuals::Returnable(const Entry& entry) const {
  const Key* key = entry.key.get();
  if (key && key->fading()) return false;
  const engine::Animation* animation = looks_[entry.look].animation.get();
  return !animation || !animation->IsPlaying();
}

void KeyVisuals::Lend(std::uint32_t index) {
  Entry& entry = entries_[index];
  Key* key = entry.key.get();
  if (!key) return;
  Group& g = groups_[entry.group];
  if (g.spare.empty()) {
    if (!ranOutReported_) {
      ranOutReported_ = true;
      engine::Log::Warning("more keys are in sight than there are key looks made for this level: " +
                           std::to_string(looks_.size()) + "; the farthest go without");
    }
    return;
  }
  const std::uint16_t index16 = g.spare.back();
  g.spare.pop_back();
  --spareCount_;
  Look& look = looks_[index16];
  look.entry = index;
  entry.look = index16;
  engine::GameObject* object = look.object.get();
  engine::MeshRenderer* renderer = look.renderer.get();
  if (!object || !renderer) return;
  if (entry.hasColour) {
    renderer->SetColor(entry.colour);
  } else {
    renderer->ClearColor();
  }
  // Its own placement is the identity: it stands where its key does.
  object->transform().SetParent(&key->transform(), false);
  renderer->SetEnabled(true);
  key->r = renderer;
  key->_animation = look.animation;
}

void KeyVisuals::TakeBack(std::uint32_t index) {
  Entry& entry = entries_[index];
  Look& look = looks_[entry.look];
  if (engine::MeshRenderer* renderer = look.renderer.get()) {
    entry.hasColour = renderer->hasOwnColor();
    if (entry.hasColour) entry.colour = renderer->color();
    renderer->SetEnabled(false);
  }
  if (Key* key = entry.key.get()) {
    key->r = nullptr;
    key->_animation = nullptr;
  }
  engine::GameObject* object = look.object.get();
  if (object && holder_) object->transform().SetParent(&holder_->transform(), false);
  groups_[look.group].spare.push_back(entry.look);
  ++spareCount_;
  look.entry = UINT32_MAX;
  entry.look = NONE;
}

void KeyVisuals::SweepAll(engine::Vector3 eye) {
  const float in = reachIn_ * reachIn_, out = reachOut_ * reachOut_;
  // Looks back first, so that the pool has them for the keys now in reach.
  for (std::uint32_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    if (entry.look != NONE && SquaredDistance(entry.at, eye) > out && Returnable(entry)) TakeBack(i);
  }
  for (std::uint32_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    if (entry.look == NONE && SquaredDistance(entry.at, eye) <= in) Lend(i);
  }
}

void KeyVisuals::SweepSome(engine::Vector3 eye) {
  const float in = reachIn_ * reachIn_, out = reachOut_ * reachOut_;
  const std::size_t looks = std::max(LOOKS_PER_FRAME, looks_.size() / LOOK_ROUNDS);
  for (std::size_t n = 0; n < looks && !looks_.empty(); ++n) {
    lookCursor_ = (lookCursor_ + 1) % looks_.size();
    const Look& look = looks_[lookCursor_];
    if (look.entry == UINT32_MAX) continue;
    const Entry& entry = entries_[look.entry];
    if (SquaredDistance(entry.at, eye) > out && Returnable(entry)) TakeBack(look.entry);
  }
  // The keys of the cells around the eye's, a column of cells after another, so many a frame.
  const int cx = CellCoordinate(eye.x), cz = CellCoordinate(eye.z);
  int budget = KEYS_PER_FRAME;
  for (int columns = 0; budget > 0;) {
    if (next_ >= runEnd_) {
      if (++columns > 2 * sweepReach_ + 1) break;  // no key in reach at all
      // Finding a column's keys costs about as much as looking at a few of them: on a level
      // whose keys fill few of the columns, a frame goes through several, not all.
      budget -= COLUMN_COST;
      column_ = column_ < cx - sweepReach_ || column_ >= cx + sweepReach_ ? cx - sweepReach_
                                                                          : column_ + 1;
      auto byId = [](const Cell& cell, std::int64_t wanted) { return cell.id < wanted; };
      auto first = std::lower_bound(cells_.begin(), cells_.end(),
                                    CellId(column_, cz - sweepReach_), byId);
      auto last = std::lower_bound(first, cells_.end(), CellId(column_, cz + sweepReach_ + 1), byId);
      next_ = first == cells_.end() ? 0 : first->first;
      runEnd_ = first == last ? next_
                              : last == cells_.end() ? static_cast<std::uint32_t>(entries_.size())
                                                     : last->first;
      continue;
    }
    const std::uint32_t i = next_++;
    --budget;
    const Entry& entry = entries_[i];
    if (entry.look == NONE && SquaredDistance(entry.at, eye) <= in) Lend(i);
  }
}

void KeyVisuals::LateUpdate() {
  if (!begun_) return;
  const engine::Vector3 eye = Eye();
  if (SquaredDistance(eye, lastEye_) > JUMP * JUMP) {
    SweepAll(eye);
  } else {
    SweepSome(eye);
  }
  lastEye_ = eye;
}

}  // namespace game
