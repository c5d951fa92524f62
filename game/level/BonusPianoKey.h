#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"

namespace engine {
class MeshRenderer;
}

namespace game {

// One big key of a bonus level's keyboard. Unlike a path key it can be pressed again and
// again: it lights when the melody reaches it and flashes when pressed.
class BonusPianoKey : public engine::Behaviour {
 public:
  bool black = false;
  engine::Color litColor{1.0f, 0.85f, 0.25f, 1};
  // Where a finger would press the key, in the key's own space: on a white key, the part in
  // front of the black keys.
  engine::Vector3 pressPoint{0, 0.4f, 0};
  // The key's note as a name ("C4", "F#4"); empty: the keyboard gives it one by its place.
  std::string note;
  // The MIDI pitch it sounds, set by its keyboard when the level loads.
  int pitch = 60;

  engine::Vector3 PressPosition() const;

  bool lit() const { return lit_; }
  void SetLit(bool lit) { lit_ = lit; }
  // Shows `color` at once and fades back to the key's own colour.
  void Flash(engine::Color color);

  void Start() override;
  void Update() override;
  void VisitFields(engine::FieldVisitor& v) override;

 private:
  engine::Ref<engine::MeshRenderer> renderer_;
  engine::Color idleColor_ = engine::Color::white();
  bool lit_ = false;
};

}  // namespace game
