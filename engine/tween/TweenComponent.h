#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector4.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenHandle.h"

namespace engine {

// What a TweenComponent animates, and on which component of its target object: the Transform
// (LocalScale, LocalPosition, LocalEulerAngles), the RectTransform (AnchoredPosition,
// SizeDelta), the Image (ImageColor, ImageAlpha, ImageFillAmount), the TextLabel (LabelColor,
// LabelAlpha) or the Shadow (ShadowDistance). The alpha properties leave red, green and blue
// alone. LocalEulerAngles reads a start of 0 to 360 degrees per axis, so a turn through 0 needs
// `from` (from [0, 0, -30] rather than a read 330).
enum class TweenProperty : int {
  LocalScale,
  LocalPosition,
  AnchoredPosition,
  LocalEulerAngles,
  ImageColor,
  ImageAlpha,
  ImageFillAmount,
  LabelColor,
  LabelAlpha,
  ShadowDistance,
  SizeDelta,
};
constexpr auto EnumNames(TweenProperty) {
  return std::array<std::string_view, 11>{"LocalScale",       "LocalPosition", "AnchoredPosition",
                                          "LocalEulerAngles", "ImageColor",    "ImageAlpha",
                                          "ImageFillAmount",  "LabelColor",    "LabelAlpha",
                                          "ShadowDistance",   "SizeDelta"};
}

// A tween set up in data, so that a UI template carries its own animations; screens find them
// by id ("show", "hide", "update") and replay them.
//
// The tween is built when the component wakes, from `from` (useFrom) or else from the
// property's value at that moment, and kept after it completes so that it can be replayed.
// Disabling or destroying the component kills it; enabling the component again builds it anew
// from the same start value (and plays it, with autoPlay). Replaying reuses the tween's slot.
//
// In data, `to` and `from` are arrays of 1 to 4 numbers: a float property uses the first, a 2D
// one the first two, a 3D one three and a colour four ([r, g, b] means an opaque colour).
// Missing numbers are 0. Colours are arrays only, not "#RRGGBB" strings.
//
// Changing the settings in code takes effect at the next Recreate(). Copies (Instantiate) take
// `to` and `from` through their data form, which is brought up to date when the tween is built:
// a copy made between a change in code and the Recreate after it gets the values from before.
class TweenComponent : public Behaviour {
 public:
  TweenComponent();

  std::string id;
  TweenProperty property = TweenProperty::LocalScale;
  Vector4 to{1, 1, 1, 1};
  Vector4 from;
  // Start from `from` instead of the property's value.
  bool useFrom = false;
  float duration = 1;
  Ease ease = Ease::OutQuad;
  float delay = 0;
  // Number of plays; -1 plays for ever.
  int loops = 1;
  LoopType loopType = LoopType::Restart;
  // Plays from the start whenever the component becomes active (waking included).
  bool autoPlay = false;
  // Runs on unscaled time, for menus shown while the game is paused.
  bool unscaled = false;
  // The object whose property moves; none means this component's own object.
  Ref<GameObject> target;

  const std::string& Id() const { return id; }

  // Plays again from the beginning, delay included. The property jumps to the start value at
  // once, so that a scale-from-zero "show" hides its element while it waits.
  void Restart();
  // Stops where it is.
  void Pause();
  // Goes on from where it is; a completed tween stays complete.
  void Play();
  // Builds a new tween from the current settings, starting from the property's value now (or
  // from `from`). It waits for Play() unless autoPlay.
  void Recreate();
  // Waiting out its delay counts as playing.
  bool IsPlaying() const;
  bool IsComplete() const;

  void VisitFields(FieldVisitor& v) override;
  void OnAfterDeserialize() override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  // Finds the component the property lives on; false (with one error per component) when
  // there is none.
  bool Resolve();
  bool Resolved() const;
  Vector4 Read() const;
  void Write(Vector4 value);
  // A paused tween from start_ to `to`.
  void Build();
  void CaptureStart();
  void StoreData();

  TweenHandle tween_;
  Vector4 start_;
  Component* component_ = nullptr;
  RefBase componentRef_;  // reads missing once component_ is destroyed
  bool hasStart_ = false;
  bool complete_ = false;
  bool reportedMissing_ = false;
  // The data form of `to` and `from`: the reader takes arrays of any length only as lists.
  std::vector<float> toData_;
  std::vector<float> fromData_;
};

}  // namespace engine
