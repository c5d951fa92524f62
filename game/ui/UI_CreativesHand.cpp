/*
 * Runs the demonstration hand as two short timed sequences. TapDown places the hand, fades it in
 * and then sinks it; TapUp lifts it and then fades it out. Either one first stops the running
 * sequence and its tweens, so a quick tap cannot leave two motions pulling on the same scale,
 * shadow or alpha. Between the two, SetHandPosition can move the hand freely, because position is
 * not animated.
 */
#include "game/ui/UI_CreativesHand.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Shadow.h"
#include "game/progression/TalvrinExtensions.h"

namespace game {

using Talvrin::Extensions::TalvrinExtensions;

namespace {
constexpr float PRESS_SECONDS = 0.15f;
constexpr float PRESSED_SCALE = 0.7f;
}  // namespace

void UI_CreativesHand::VisitFields(engine::FieldVisitor& v) {
  v.Field("wholeCanvasRectTr", wholeCanvasRectTr);
  v.Field("handImage", handImage);
  v.Field("handShadow", handShadow);
}

// The routine is stopped along with the tweens, since a waiting one would otherwise resume and
// start new motions.
void UI_CreativesHand::StopAll() {
  pressingHandRoutine.Stop();
  handShowAnimationTween.Kill();
  handScaleAnimationTween.Kill();
  handShadowAnimationTween.Kill();
}

void UI_CreativesHand::TapDown(engine::Vector2 buttonRectPoint) {
  StopAll();
  pressingHandRoutine = engine::Routines::Start(*this, _PressHand(buttonRectPoint), engine::RoutineStep::FixedUpdate);
}

void UI_CreativesHand::TapUp() {
  StopAll();
  pressingHandRoutine = engine::Routines::Start(*this, _UnpressHand(), engine::RoutineStep::FixedUpdate);
}

engine::Routine UI_CreativesHand::_PressHand(engine::Vector2 buttonRectPoint) {
  SetHandPosition(buttonRectPoint);
  ShowScreen();
  // The sinking starts 0.1 s into the 0.3 s fade-in, so the hand is partly visible when it begins.
  // A release before then stops this routine, and the sinking never starts.
  co_await engine::WaitForSeconds(0.1f);
  HandTapDown();
}

engine::Routine UI_CreativesHand::_UnpressHand() {
  HandTapUp();
  // Matches PRESS_SECONDS, so the lift has its time to finish before the fade-out starts; change
  // the two together.
  co_await engine::WaitForSeconds(0.15f);
  HideScreen();
}

void UI_CreativesHand::SetHandPosition(engine::Vector2 inputPosition) {
  engine::RectTransform* canvas = wholeCanvasRectTr.get();
  engine::Image* hand = handImage.get();
  auto* rect = hand ? hand->GetComponent<engine::RectTransform>() : nullptr;
  if (!canvas || !rect) return;
  engine::Vector2 size = canvas->size();
  const engine::Screen& screen = world().screen;
  // Scales screen pixels to canvas units on each axis. On a screen 1080 wide with a canvas 800
  // wide, x = 540 becomes 540 * 800 / 1080 = 400.
  rect->SetAnchoredPosition({inputPosition.x * size.x / static_cast<float>(screen.width),
                             inputPosition.y * size.y / static_cast<float>(screen.height)});
}

// Animates scale and shadow together over PRESS_SECONDS. Both are first set to their starting
// values, so the motion looks the same wherever an interrupted one stopped. A missing shadow
// leaves the scale animation running alone.
void UI_CreativesHand::Press(float fromScale, float toScale, engine::Vector2 fromShadow,
                             engine::Vector2 toShadow) {
  engine::Image* hand = handImage.get();
  if (!hand) return;
  handScaleAnimationTween.Kill();
  hand->transform().SetLocalScale(engine::Vector3::one() * fromScale);
  handScaleAnimationTween =
      engine::Tweens::Scale(hand->transform(), toScale, PRESS_SECONDS).SetEase(engine::Ease::Linear);
  engine::Shadow* shadow = handShadow.get();
  if (!shadow) return;
  handShadowAnimationTween.Kill();
  shadow->effectDistance = fromShadow;
  handShadowAnimationTween =
      engine::Tweens::To(
          world(), [shadow] { return shadow->effectDistance; },
          [shadow](engine::Vector2 d) { shadow->effectDistance = d; }, toShadow, PRESS_SECONDS)
          .SetEase(engine::Ease::Linear)
          .SetTarget(*shadow);
}

void UI_CreativesHand::HandTapDown() { Press(1, PRESSED_SCALE, handUpShadowDistance, handDownShadowDistance); }
void UI_CreativesHand::HandTapUp() { Press(PRESSED_SCALE, 1, handDownShadowDistance, handUpShadowDistance); }

void UI_CreativesHand::ShowScreen() {
  if (engine::Canvas* c = _canvas.get()) c->SetEnabled(true);
  engine::Image* hand = handImage.get();
  if (!hand) return;
  // ShowObjectAnimation fades up to the alpha it finds, so full alpha is set first. If a fade-out
  // was cut off at 0.4, the hand would otherwise come back only to 0.4.
  TalvrinExtensions::SetAlpha(*hand, 1);
  hand->gameObject().SetActive(true);
  handShowAnimationTween.Kill();
  handShowAnimationTween = TalvrinExtensions::ShowObjectAnimation(*hand);
}

void UI_CreativesHand::HideScreen() {
  handShowAnimationTween.Kill();
  engine::Image* hand = handImage.get();
  if (!hand) return;
  // The callback runs when the fade ends, so it holds a Ref and checks it again then; the canvas
  // stays enabled until that moment, or the fade would not be seen.
  engine::Ref<engine::Canvas> canvas = _canvas;
  handShowAnimationTween = TalvrinExtensions::HideObjectAnimation(*hand, [canvas] {
    if (engine::Canvas* c = canvas.get()) c->SetEnabled(false);
  });
}

// The lifted offset is the template's, taken once: read again at each level start it could be
// the pressed offset of a finger held through the reload, and the hand would never lift again.
void UI_CreativesHand::Awake() {
  UIScreen::Awake();
  if (engine::Shadow* shadow = handShadow.get()) handUpShadowDistance = shadow->effectDistance;
}

void UI_CreativesHand::InitializeScreen() {
  if (engine::Shadow* shadow = handShadow.get()) {
    // The shadow tween is killed before the offset is restored; a tween still running would
    // overwrite it on its next step.
    handShadowAnimationTween.Kill();
    shadow->effectDistance = handUpShadowDistance;
  }
}

void UI_CreativesHand::ResetScreen() {
  handShowAnimationTween.Kill();
  if (engine::Image* hand = handImage.get()) hand->gameObject().SetActive(false);
  UIScreen::ResetScreen();
}

}  // namespace game
