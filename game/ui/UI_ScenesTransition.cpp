/*
 * Covers a reload of the active scene with a fade. ShowScreen fades to opaque, waits a frame and
 * loads; HideScreen, called afterwards, fades back in. Two flags carry the state between them: one
 * says a fade-in is due, the other blocks new requests until that fade-in has ended.
 */
#include "game/ui/UI_ScenesTransition.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "game/level/ParticlesPoolSystem.h"
#include "game/progression/TalvrinExtensions.h"
#include "game/ui/UIManager.h"

namespace game {

namespace {
constexpr float FADE_SECONDS = 0.2f;

engine::TweenHandle FadeTo(engine::Image& image, float alpha) {
  return Talvrin::Extensions::TalvrinExtensions::FadeAlpha(image, alpha, FADE_SECONDS)
      .SetEase(engine::Ease::InQuad);
}
}  // namespace

void UI_ScenesTransition::VisitFields(engine::FieldVisitor& v) {
  v.Field("fadeInOutImage", fadeInOutImage);
}

void UI_ScenesTransition::ShowScreen() {
  if (running_) return;
  running_ = true;
  fadeInOutActivated = true;
  engine::Image* image = fadeInOutImage.get();
  if (!image) return;
  image->gameObject().SetActive(true);
  if (engine::Canvas* c = _canvas.get()) c->SetEnabled(true);
  UI_ScenesTransition* screen = this;
  FadeTo(*image, 1).OnComplete([screen] { engine::Routines::Start(*screen, screen->_FramePause()); });
}

engine::Routine UI_ScenesTransition::_FramePause() {
  // Gives the fully opaque image a frame on screen before the load begins.
  co_await engine::NextFrame();
  LoadNextScene();
}

void UI_ScenesTransition::LoadNextScene() {
  // Screens and looped particles are put back before the load, while the old scene is still in
  // place.
  if (UIManager* ui = UIManager::Instance.get()) ui->ResetAllScreens();
  if (ParticlesPoolSystem* pool = ParticlesPoolSystem::Instance.get()) pool->DisableLoopedParticles();
  world().LoadScene(world().activeSceneBuildIndex());
}

void UI_ScenesTransition::HideScreen() {
  // Without a preceding fade-out there is nothing to uncover, so a call at the first start does
  // nothing.
  if (!fadeInOutActivated) return;
  fadeInOutActivated = false;
  if (engine::Canvas* c = _canvas.get()) c->SetEnabled(true);
  engine::Image* image = fadeInOutImage.get();
  if (!image) {
    running_ = false;
    return;
  }
  image->gameObject().SetActive(true);
  // Starts from fully opaque whatever alpha the image has now, so the fade-in picks up where the
  // cover left off.
  image->color.a = 1;
  engine::Ref<engine::Canvas> canvas = _canvas;
  engine::GameObject* object = &image->gameObject();
  UI_ScenesTransition* screen = this;
  FadeTo(*image, 0).OnComplete([object, canvas, screen] {
    object->SetActive(false);
    if (engine::Canvas* c = canvas.get()) c->SetEnabled(false);
    // Released only here, so a press during the fade-in is still ignored.
    screen->running_ = false;
  });
}

}  // namespace game
