#pragma once

#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"
#include "game/ui/UIScreen.h"

namespace engine {
class Image;
}

namespace game {

// The fade that covers a scene reload: out to opaque, reload, and back in once the new scene
// has set up its UI. It remembers across the reload that a fade-in is due. While one transition
// runs, from the fade-out to the end of the fade-in, further requests are ignored: a second
// press of continue must not reload twice.
class UI_ScenesTransition : public UIScreen {
 public:
  engine::Ref<engine::Image> fadeInOutImage;

  bool fading() const { return fadeInOutActivated; }

  void ShowScreen() override;
  void HideScreen() override;
  void ResetScreen() override {}
  void VisitFields(engine::FieldVisitor& v) override;

 private:
  engine::Routine _FramePause();
  void LoadNextScene();

  bool fadeInOutActivated = false;
  bool running_ = false;
};

}  // namespace game
