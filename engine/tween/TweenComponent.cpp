/*
 * Plays one configured tween on one property of a component. Resolve finds the component to write
 * to, CaptureStart fixes the start value, and Build creates a paused tween whose setter goes
 * through Write. Awake runs the three in that order; OnEnable, Restart and Recreate build the
 * tween again when needed, and OnDisable kills it. All values travel as a Vector4, whatever the
 * property's type. Read and Write cast component_ according to property, so Resolve must have
 * succeeded for the current property before either runs.
 */
#include "engine/tween/TweenComponent.h"

#include <algorithm>
#include <string>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Log.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/TextLabel.h"

namespace engine {

namespace {

// The value type that a property is tweened as; it decides which Tweens::To call Build makes.
enum class Shape { Float, Vector2, Vector3, Color };

Shape ShapeOf(TweenProperty property) {
  switch (property) {
    case TweenProperty::LocalScale:
    case TweenProperty::LocalPosition:
    case TweenProperty::LocalEulerAngles:
      return Shape::Vector3;
    case TweenProperty::AnchoredPosition:
    case TweenProperty::ShadowDistance:
    case TweenProperty::SizeDelta:
      return Shape::Vector2;
    case TweenProperty::ImageColor:
    case TweenProperty::LabelColor:
      return Shape::Color;
    case TweenProperty::ImageAlpha:
    case TweenProperty::ImageFillAmount:
    case TweenProperty::LabelAlpha:
      return Shape::Float;
  }
  return Shape::Float;
}

// Used only for the error text in Resolve, so its cases have to match the lookups made there.
const char* NeededComponent(TweenProperty property) {
  switch (property) {
    case TweenProperty::LocalScale:
    case TweenProperty::LocalPosition:
    case TweenProperty::LocalEulerAngles:
      return "Transform";
    case TweenProperty::AnchoredPosition:
    case TweenProperty::SizeDelta:
      return "RectTransform";
    case TweenProperty::ImageColor:
    case TweenProperty::ImageAlpha:
    case TweenProperty::ImageFillAmount:
      return "Image";
    case TweenProperty::LabelColor:
    case TweenProperty::LabelAlpha:
      return "TextLabel";
    case TweenProperty::ShadowDistance:
      return "Shadow";
  }
  return "component";
}

void Store(Vector4 value, std::vector<float>& data) {
  data.resize(4);  // within the capacity reserved at construction
  for (int i = 0; i < 4; ++i) data[static_cast<std::size_t>(i)] = value[i];
}

// An empty list keeps the current value, and entries past the fourth are ignored. A colour given
// as three numbers becomes opaque: [1, 0, 0] loads as (1, 0, 0, 1).
Vector4 Load(const std::vector<float>& data, TweenProperty property, Vector4 current) {
  if (data.empty()) return current;
  Vector4 value;
  const std::size_t count = std::min<std::size_t>(data.size(), 4);
  for (std::size_t i = 0; i < count; ++i) value[static_cast<int>(i)] = data[i];
  if (count == 3 && ShapeOf(property) == Shape::Color) value.w = 1;
  return value;
}

Vector2 XY(Vector4 v) {
  return {v.x, v.y};
}
Vector3 XYZ(Vector4 v) {
  return {v.x, v.y, v.z};
}
Color Rgba(Vector4 v) {
  return {v.x, v.y, v.z, v.w};
}

}  // namespace

// Filling the lists here makes them mirror the initial to and from before any data is read.
TweenComponent::TweenComponent() {
  toData_.reserve(4);
  fromData_.reserve(4);
  StoreData();
}

// The vectors are what the tween uses; the lists exist for VisitFields. This copies one way, from
// vectors to lists, and OnAfterDeserialize goes the other way.
void TweenComponent::StoreData() {
  Store(to, toData_);
  Store(from, fromData_);
}

void TweenComponent::VisitFields(FieldVisitor& v) {
  // Written out as they are now; a key missing from data leaves them as they are.
  StoreData();
  v.Field("id", id);
  v.Field("property", property);
  v.Field("from", fromData_);
  v.Field("useFrom", useFrom);
  v.Field("to", toData_);
  v.Field("duration", duration);
  v.Field("ease", ease);
  v.Field("delay", delay);
  v.Field("loops", loops);
  v.Field("loopType", loopType);
  v.Field("autoPlay", autoPlay);
  v.Field("unscaled", unscaled);
  v.Field("target", target);
}

// Runs once the fields are in, because Load needs the final property to recognise a colour.
// Storing again afterwards brings short or overlong lists back to four numbers.
void TweenComponent::OnAfterDeserialize() {
  to = Load(toData_, property, to);
  from = Load(fromData_, property, from);
  StoreData();
}

// --- lifecycle ---

void TweenComponent::Awake() {
  // On failure no start value is captured, so OnEnable and Restart have nothing to play and return
  // early.
  if (!Resolve()) return;
  CaptureStart();
  Build();
}

void TweenComponent::OnEnable() {
  if (!hasStart_) return;
  // Disabling killed the tween; it comes back with the start value it had.
  if (!tween_.IsActive()) {
    // The component found earlier may be gone by now, so it is looked up again before building.
    if (!Resolve()) return;
    Build();
  }
  // Without autoPlay a newly built tween stays paused until Play or Restart.
  if (autoPlay) Restart();
}

// start_ and hasStart_ survive, which lets OnEnable rebuild the same tween.
void TweenComponent::OnDisable() {
  tween_.Kill();
  complete_ = false;
}

// The tween's callbacks capture this component, so the tween has to end before the component does.
void TweenComponent::OnDestroy() {
  OnDisable();
}

// --- playing ---

void TweenComponent::Restart() {
  if (!hasStart_) return;
  if (!tween_.IsActive()) {
    // Killed from outside (Tweens::Kill on the object) or its target died: build it again while
    // the component is live.
    if (!isActiveAndEnabled() || !Resolve()) return;
    Build();
  }
  // Cleared before the restart, so a completion reported from then on is kept.
  complete_ = false;
  tween_.Restart();
  // Puts the start value in place at once instead of leaving that to the tween's first update,
  // which matters when there is a delay.
  if (Resolved()) Write(start_);
}

void TweenComponent::Pause() {
  tween_.Pause();
}

void TweenComponent::Play() {
  tween_.Play();
}

// Applies settings changed from code. Unlike a disable and enable, it captures the start again:
// without useFrom, that is the property's value at this moment.
void TweenComponent::Recreate() {
  StoreData();
  tween_.Kill();
  complete_ = false;
  // Before Awake there is nothing to build; Awake will pick up the new settings itself.
  if (!awoken() || !Resolve()) return;
  CaptureStart();
  if (!isActiveAndEnabled()) return;  // built when enabled
  Build();
  if (autoPlay) tween_.Play();
}

bool TweenComponent::IsPlaying() const {
  return tween_.IsPlaying();
}

// A finished tween stays active because Build turns auto-kill off. One killed from outside no
// longer counts as complete, even though complete_ is still set.
bool TweenComponent::IsComplete() const {
  return complete_ && tween_.IsActive();
}

// --- the property ---

bool TweenComponent::Resolve() {
  // Cleared first, so a failed lookup does not leave the previous component in place.
  component_ = nullptr;
  componentRef_.Reset();
  GameObject* object = &gameObject();
  // Only an unset target means this component's own object. A target that was set and then
  // destroyed is an error; falling back would animate the wrong object.
  if (target.IsMissing()) {
    object = nullptr;
  } else if (GameObject* other = target.get()) {
    object = other;
  }
  if (object) {
    switch (property) {
      case TweenProperty::LocalScale:
      case TweenProperty::LocalPosition:
      case TweenProperty::LocalEulerAngles:
        component_ = &object->transform();
        break;
      case TweenProperty::AnchoredPosition:
      case TweenProperty::SizeDelta:
        component_ = object->GetComponent<RectTransform>();
        break;
      case TweenProperty::ImageColor:
      case TweenProperty::ImageAlpha:
      case TweenProperty::ImageFillAmount:
        component_ = object->GetComponent<Image>();
        break;
      case TweenProperty::LabelColor:
      case TweenProperty::LabelAlpha:
        component_ = object->GetComponent<TextLabel>();
        break;
      case TweenProperty::ShadowDistance:
        component_ = object->GetComponent<Shadow>();
        break;
    }
  }
  if (!component_) {
    // Reported once per component, since OnEnable, Restart and Recreate can each bring the same
    // failure back.
    if (!reportedMissing_) {
      reportedMissing_ = true;
      const std::string where = object ? "\"" + object->name() + "\"" : "its target (destroyed)";
      // The property's number indexes the name list, so the names must stay in enum order.
      Log::Error("TweenComponent \"" + id + "\" on \"" + gameObject().name() +
                 "\": " + std::string(EnumNames(property)[static_cast<std::size_t>(property)]) +
                 " needs a " + NeededComponent(property) + " on " + where +
                 "; the tween does nothing");
    }
    return false;
  }
  componentRef_.SetObject(component_);
  return true;
}

// component_ is a plain pointer and cannot show that its object is gone. It counts as usable only
// while the tracked reference still yields the same object.
bool TweenComponent::Resolved() const {
  return component_ && componentRef_.GetObject() == component_;
}

// Resolve must have succeeded first, as Read dereferences component_ without a check.
void TweenComponent::CaptureStart() {
  start_ = useFrom ? from : Read();
  hasStart_ = true;
}

// Packs the value from x onwards and sets unused parts to 0. A single number sits in x, even an
// alpha; Write unpacks the same layout.
Vector4 TweenComponent::Read() const {
  switch (property) {
    case TweenProperty::LocalScale: {
      const Vector3 v = static_cast<Transform*>(component_)->localScale();
      return {v.x, v.y, v.z, 0};
    }
    case TweenProperty::LocalPosition: {
      const Vector3 v = static_cast<Transform*>(component_)->localPosition();
      return {v.x, v.y, v.z, 0};
    }
    case TweenProperty::LocalEulerAngles: {
      const Vector3 v = static_cast<Transform*>(component_)->localEulerAngles();
      return {v.x, v.y, v.z, 0};
    }
    case TweenProperty::AnchoredPosition: {
      const Vector2 v = static_cast<RectTransform*>(component_)->anchoredPosition();
      return {v.x, v.y, 0, 0};
    }
    case TweenProperty::SizeDelta: {
      const Vector2 v = static_cast<RectTransform*>(component_)->sizeDelta();
      return {v.x, v.y, 0, 0};
    }
    case TweenProperty::ImageColor: {
      const Color c = static_cast<Image*>(component_)->color;
      return {c.r, c.g, c.b, c.a};
    }
    case TweenProperty::ImageAlpha:
      return {static_cast<Image*>(component_)->color.a, 0, 0, 0};
    case TweenProperty::ImageFillAmount:
      return {static_cast<Image*>(component_)->fillAmount, 0, 0, 0};
    case TweenProperty::LabelColor: {
      const Color c = static_cast<TextLabel*>(component_)->color;
      return {c.r, c.g, c.b, c.a};
    }
    case TweenProperty::LabelAlpha:
      return {static_cast<TextLabel*>(component_)->color.a, 0, 0, 0};
    case TweenProperty::ShadowDistance: {
      const Vector2 v = static_cast<Shadow*>(component_)->effectDistance;
      return {v.x, v.y, 0, 0};
    }
  }
  return {};
}

// Expects the layout that Read produces and a component that is still alive; Restart checks that
// with Resolved.
void TweenComponent::Write(Vector4 value) {
  switch (property) {
    case TweenProperty::LocalScale:
      static_cast<Transform*>(component_)->SetLocalScale(XYZ(value));
      break;
    case TweenProperty::LocalPosition:
      static_cast<Transform*>(component_)->SetLocalPosition(XYZ(value));
      break;
    case TweenProperty::LocalEulerAngles:
      static_cast<Transform*>(component_)->SetLocalEulerAngles(XYZ(value));
      break;
    case TweenProperty::AnchoredPosition:
      static_cast<RectTransform*>(component_)->SetAnchoredPosition(XY(value));
      break;
    case TweenProperty::SizeDelta:
      static_cast<RectTransform*>(component_)->SetSizeDelta(XY(value));
      break;
    case TweenProperty::ImageColor:
      static_cast<Image*>(component_)->color = Rgba(value);
      break;
    case TweenProperty::ImageAlpha:
      // Only the alpha changes, so a colour set by other code during a fade is kept. ImageColor,
      // by contrast, overwrites all four channels.
      static_cast<Image*>(component_)->color.a = value.x;
      break;
    case TweenProperty::ImageFillAmount:
      static_cast<Image*>(component_)->fillAmount = value.x;
      break;
    case TweenProperty::LabelColor:
      static_cast<TextLabel*>(component_)->color = Rgba(value);
      break;
    case TweenProperty::LabelAlpha:
      static_cast<TextLabel*>(component_)->color.a = value.x;
      break;
    case TweenProperty::ShadowDistance:
      static_cast<Shadow*>(component_)->effectDistance = XY(value);
      break;
  }
}

// Kills the old tween before its handle is overwritten, then makes a new one from the current
// settings. The end value, duration and options are handed over here, so later changes to those
// fields need Recreate.
void TweenComponent::Build() {
  tween_.Kill();
  complete_ = false;
  StoreData();
  World& w = world();
  // The getters hand the tween the start value chosen here; the tween keeps it for replays.
  // Every callback captures `this` alone, small enough to live inside its std::function.
  switch (ShapeOf(property)) {
    case Shape::Float:
      tween_ = Tweens::To(
          w, [this] { return start_.x; },
          [this](float v) {
            Write({v, 0, 0, 0});
          },
          to.x, duration);
      break;
    case Shape::Vector2:
      tween_ = Tweens::To(
          w, [this] { return XY(start_); },
          [this](Vector2 v) {
            Write({v.x, v.y, 0, 0});
          },
          XY(to), duration);
      break;
    case Shape::Vector3:
      tween_ = Tweens::To(
          w, [this] { return XYZ(start_); },
          [this](Vector3 v) {
            Write({v.x, v.y, v.z, 0});
          },
          XYZ(to), duration);
      break;
    case Shape::Color:
      tween_ = Tweens::To(
          w, [this] { return Rgba(start_); },
          [this](Color c) {
            Write({c.r, c.g, c.b, c.a});
          },
          Rgba(to), duration);
      break;
  }
  // The tween belongs to the component it writes to: it stops quietly if that one goes first.
  tween_.SetEase(ease)
      .SetDelay(delay)
      .SetLoops(loops, loopType)
      .SetUnscaled(unscaled)
      .SetAutoKill(false)
      .SetTarget(*component_)
      .OnComplete([this] { complete_ = true; });
  // Left paused so that the caller decides: OnEnable and Recreate start it when autoPlay is set,
  // and Restart starts it in any case.
  tween_.Pause();
}

}  // namespace engine
