#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/routine/Routine.h"
#include "engine/tween/TweenHandle.h"
#include "game/ui/UIScreen.h"

namespace engine {
class Image;
class RectTransform;
class Shadow;
}  // namespace engine

namespace game {

// A picture of a hand that mirrors presses on the screen, for demonstration recordings: it
// shows at the pressed point, sinks while pressed and lifts and fades away on release.
class UI_CreativesHand : public UIScreen {
 public:
  engine::Ref<engine::RectTransform> wholeCanvasRectTr;
  engine::Ref<engine::Image> handImage;
  engine::Ref<engine::Shadow> handShadow;

  static constexpr engine::Vector2 handDownShadowDistance{-1, -1};

  void TapDown(engine::Vector2 buttonRectPoint);
  void TapUp();
  void SetHandPosition(engine::Vector2 inputPosition);

  engine::Vector2 liftedShadowDistance() const { return handUpShadowDistance; }

  void Awake() override;
  void InitializeScreen() override;
  void ShowScreen() override;
  void HideScreen() override;
  void ResetScreen() override;
  void VisitFields(engine::FieldVisitor& v) override;

 private:
  void StopAll();
  void HandTapDown();
  void HandTapUp();
  void Press(float fromScale, float toScale, engine::Vector2 fromShadow, engine::Vector2 toShadow);
  engine::Routine _PressHand(engine::Vector2 buttonRectPoint);
  engine::Routine _UnpressHand();

  engine::TweenHandle handShowAnimationTween;
  engine::TweenHandle handScaleAnimationTween;
  engine::TweenHandle handShadowAnimationTween;
  engine::Vector2 handUpShadowDistance{4, -4};
  engine::RoutineHandle pressingHandRoutine;
};

}  // namespace game
