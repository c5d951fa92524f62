/*
 * Builds the small fades and bounces that screens reuse. The image fades go through FadeAlpha, and
 * the returned handle lets a caller kill the motion or chain onto it.
 */
#include "game/progression/TalvrinExtensions.h"

#include "engine/core/World.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace Talvrin::Extensions {

engine::TweenHandle TalvrinExtensions::FadeAlpha(engine::Image& image, float to, float seconds) {
  engine::Image* target = &image;
  engine::TweenHandle tween = engine::Tweens::To(
      image.world(), [target] { return target->color.a; }, [target](float a) { target->color.a = a; },
      to, seconds);
  tween.SetEase(engine::Ease::Linear).SetTarget(image);
  return tween;
}

void TalvrinExtensions::SetAlpha(engine::Image& image, float a) { image.color.a = a; }

engine::TweenHandle TalvrinExtensions::ShowObjectAnimation(engine::Image& image) {
  // The alpha is read before it is zeroed because it is the fade's goal: an image at 0.8 drops to
  // 0 and climbs back to 0.8, and one already at 0 stays invisible.
  float target = image.color.a;
  image.color.a = 0;
  return FadeAlpha(image, target, 0.3f);
}

engine::TweenHandle TalvrinExtensions::OnceBounceObjectAnimation(engine::RectTransform& element) {
  engine::Transform& t = element.transform();
  // Resetting to 1 keeps a bounce begun during another one from starting at a half-way scale.
  t.SetLocalScale(engine::Vector3::one());
  engine::TweenHandle tween = engine::Tweens::Scale(t, 1.1f, 0.2f);
  tween.SetEase(engine::Ease::Linear).SetLoops(2, engine::LoopType::Yoyo);
  return tween;
}

engine::TweenHandle TalvrinExtensions::HideObjectAnimation(engine::Image& image,
                                                           std::function<void()> onCompleteCallback) {
  engine::TweenHandle tween = FadeAlpha(image, 0, 0.3f);
  if (onCompleteCallback) tween.OnComplete(std::move(onCompleteCallback));
  return tween;
}

}  // namespace Talvrin::Extensions
