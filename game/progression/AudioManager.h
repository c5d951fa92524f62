#pragma once

#include "engine/assets/ScriptableObject.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/FieldVisitor.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"

namespace game {

// Sound settings: the switch copied from the save record at every level start, and the
// game-over sound.
class AudioManager : public engine::ScriptableObject {
 public:
  bool SoundsON = true;
  engine::Ref<engine::AudioClip> gameOver;

  // Plays the game-over sound once at a world position, when sound is on and a clip is set.
  void GameOverSound(engine::Vector3 position) const;

  void VisitFields(engine::FieldVisitor& v) override {
    v.Field("SoundsON", SoundsON);
    v.Field("gameOver", gameOver);
  }
};

}  // namespace game
