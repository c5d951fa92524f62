#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/StandIn.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"

namespace engine {
class Animation;
class AssetDatabase;
class GameObject;
class MeshRenderer;
class Transform;
}  // namespace engine

namespace game {

class Key;
class LevelLogic;

// The looks of a level's plain keys (the "Mesh" child that draws a key and the animation that
// presses it), lent from a pool to the keys near the camera and taken back from those far
// from it. A look is a child of its key while lent: an object with the key's Animation over a
// copy of the key's "Mesh", placed where the key is, so that the key draws and presses as a
// whole one does. Every Key stays in the scene with its collider, so presses, the bot and the level's
// key list see the level as it is; only the drawing parts exist where they can be seen. The
// fog hides a key by the world's fog end distance: the keys within it (and a margin for the
// camera's walk) have their looks. A look goes back only once its key has stopped fading and
// its press has played, and a key given a look again shows the colour it had.
class KeyVisuals : public engine::Behaviour {
 public:
  // Lighter copies of the plain key templates a level template uses (a plain key: a Key, its
  // other root components, the Animation last, and one child with only a MeshFilter and a
  // MeshRenderer), to give World::Instantiate as stand-ins; it records the keys it makes.
  class Templates {
   public:
    static Templates For(const LevelLogic& levelTemplate, const engine::AssetDatabase& assets);
    std::span<const engine::StandIn> standIns() const { return standIns_; }
    bool empty() const { return kinds_.empty(); }

   private:
    friend class KeyVisuals;
    struct Kind {
      const engine::GameObject* full = nullptr;
      std::unique_ptr<engine::GameObject> lighter;
      std::vector<engine::GameObject*> copies;
    };
    std::vector<std::unique_ptr<Kind>> kinds_;  // the stand-ins point at their copies
    std::vector<engine::StandIn> standIns_;
  };

  // Farther than the fog's end by this, a look may go back; nearer, a key gets one.
  static constexpr float MARGIN = 16;
  // Cells of the key grid are this wide (metres, on the ground plane).
  static constexpr float CELL = 16;

  KeyVisuals();
  ~KeyVisuals() override;

  // Puts one on the level, copied already from the template `templates` were made for: it
  // takes over the keys copied from their stand-ins, makes the pools of looks and lends them
  // around the camera. What it makes is numbered apart (see Object::IdsApart).
  static KeyVisuals* AddTo(LevelLogic& level, Templates templates);
  void LateUpdate() override;

  std::size_t keyCount() const { return entries_.size(); }
  std::size_t poolSize() const { return looks_.size(); }
  std::size_t lentCount() const { return looks_.size() - spareCount_; }

 private:
  struct Entry {
    engine::Ref<Key> key;
    engine::Color colour;  // its own colour while it has no look (when hasColour)
    // Where the key stands: keys stay where the level lays them, and the sweeps read their
    // places side by side rather than from each key's object.
    engine::Vector3 at;
    std::uint16_t look = NONE;
    std::uint8_t group = 0;
    bool hasColour = false;
  };
  struct Look {
    engine::Ref<engine::GameObject> object;
    engine::Ref<engine::MeshRenderer> renderer;
    engine::Ref<engine::Animation> animation;
    std::uint32_t entry = UINT32_MAX;
    std::uint8_t group = 0;
  };
  struct Group {
    const engine::GameObject* full = nullptr;  // the template (an asset) the looks copy
    std::vector<std::uint16_t> spare;
    std::size_t keys = 0;
  };
  struct Cell {
    std::int64_t id;
    std::uint32_t first;  // into entries_, which are sorted by cell
  };
  static constexpr std::uint16_t NONE = UINT16_MAX;

  void Begin(Templates templates);

  static constexpr std::int64_t Z_BIAS = std::int64_t{1} << 31;
  static std::int64_t CellId(int x, int z);
  static int CellX(std::int64_t id);
  static int CellZ(std::int64_t id);
  int CellCoordinate(float metres) const;
  // The position the fog is measured from: the main camera, else the character, else the level.
  engine::Vector3 Eye() const;
  std::size_t PoolNeeded(std::uint8_t group, int reachCells) const;
  void MakeLooks(std::uint8_t group, std::size_t count);
  void Lend(std::uint32_t entry);
  void TakeBack(std::uint32_t entry);
  bool Returnable(const Entry& entry) const;
  // Every key at once: at the start and whenever the camera jumps.
  void SweepAll(engine::Vector3 eye);
  void SweepSome(engine::Vector3 eye);

  Templates templates_;  // the lighter templates outlive the copies made from them
  // Where the looks not lent wait, drawing nothing.
  engine::Ref<engine::GameObject> holder_;
  std::vector<Entry> entries_;
  std::vector<Cell> cells_;
  std::vector<Look> looks_;
  std::vector<Group> groups_;
  std::size_t spareCount_ = 0;
  float reachIn_ = 0;
  float reachOut_ = 0;
  // The sweep for keys coming into reach: the cells up to this many from the eye's, by column;
  // the column it is in, and the keys of that column's cells still to look at.
  int sweepReach_ = 0;
  int column_ = INT32_MIN;
  std::uint32_t next_ = 0;
  std::uint32_t runEnd_ = 0;
  std::size_t lookCursor_ = 0;
  engine::Vector3 lastEye_;
  bool begun_ = false;
  bool ranOutReported_ = false;
};

}  // namespace game
