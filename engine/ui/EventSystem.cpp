#include "engine/ui/EventSystem.h"

#include <memory>
#include <optional>
#include <typeinfo>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// --- UiControl ---

void UiControl::VisitFields(FieldVisitor& v) {
  v.Field("interactable", interactable);
}

void UiControl::Awake() {
  EventSystem::Of(world()).Count(counted_);
}

void UiControl::OnEnable() {
  EventSystem::Of(world()).AddTarget(*this, targetIndex_, false);
}

void UiControl::OnDisable() {
  // A control switched off mid-press is released without a click.
  SetPressed(false);
  if (auto* events = world().GetSystem<EventSystem>()) {
    events->RemoveTarget(targetIndex_);
    if (events->selected() == this) events->SetSelected(nullptr);
  }
}

void UiControl::OnDestroy() {
  if (auto* events = world().GetSystem<EventSystem>()) events->Uncount(counted_);
}

void UiControl::SetPressed(bool pressed) {
  if (pressed_ == pressed) return;
  pressed_ = pressed;
  OnPressedChanged();
}

// --- EventSystem ---

namespace {

// The first enabled control on the object (a disabled one is as good as absent).
UiControl* ControlOn(const GameObject& object) {
  for (const auto& c : object.components()) {
    if (c->destroyPending()) continue;
    if (auto* control = ComponentCast<UiControl>(c.get()); control && control->enabled()) {
      return control;
    }
  }
  return nullptr;
}

bool RectHolds(const GameObject& object, Vector2 point, InverseCache& worldToLocal) {
  auto* rect = object.GetComponent<RectTransform>();
  if (!rect) return false;
  // Through the inverse transform, so scaled and turned rectangles are tested as drawn.
  const Vector3 local = worldToLocal.Of(object.transform().localToWorldMatrix())
                            .MultiplyPoint3x4({point.x, point.y, 0});
  return rect->rect().Contains({local.x, local.y});
}

// The object's outermost canvas when it and every canvas between are enabled and no object on
// the way is being destroyed; null otherwise (not drawn, or not UI at all).
const Canvas* DrawingCanvas(const GameObject& object) {
  const Canvas* outermost = nullptr;
  for (const Transform* t = &object.transform(); t; t = t->parent()) {
    const GameObject& each = t->gameObject();
    if (each.destroyPending()) return nullptr;
    if (const auto* canvas = each.GetComponent<Canvas>()) {
      if (!canvas->enabled()) return nullptr;
      outermost = canvas;
    }
  }
  return outermost;
}

// The sorting order of the object's nearest canvas, when it is drawn on a screen-space overlay
// canvas: every canvas above it enabled, its outermost one an overlay, nothing on the way being
// destroyed.
std::optional<int> OverlaySortingOrder(const GameObject& object) {
  std::optional<int> nearest;
  const Canvas* outermost = nullptr;
  for (const Transform* t = &object.transform(); t; t = t->parent()) {
    const GameObject& each = t->gameObject();
    if (each.destroyPending()) return std::nullopt;
    if (const auto* canvas = each.GetComponent<Canvas>()) {
      // Nothing under a hidden canvas is drawn, nested canvases included.
      if (!canvas->enabled()) return std::nullopt;
      if (!nearest) nearest = canvas->sortingOrder;
      outermost = canvas;
    }
  }
  // The outermost canvas decides where its UI is; a nested one only sorts.
  if (!outermost || outermost->renderMode != CanvasRenderMode::ScreenSpaceOverlay) {
    return std::nullopt;
  }
  return nearest;
}

// OverlaySortingOrder for many objects at once, as a hit test asks it of every target: the
// targets share their ancestors (a screen's panels, its canvases), so what the walk up finds
// above an object is kept for the ancestors it passed, and the next walk stops where it meets one
// of them. Valid while nothing changes, which is during one hit test.
class OverlayOrders {
 public:
  std::optional<int> Of(const GameObject& object) {
    // The levels below the first ancestor already known, the object first.
    const Transform* levels[MAX_DEPTH];
    int count = 0;
    Chain above;  // from the first known ancestor up (nothing known: past the root)
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
      if (const Chain* known = Find(t)) {
        above = *known;
        break;
      }
      if (count == MAX_DEPTH) return OverlaySortingOrder(object);
      levels[count++] = t;
    }
    for (int i = count - 1; i >= 0; --i) {
      above = Add(*levels[i], above);
      if (i > 0) Keep(levels[i], above);
    }
    if (above.hidden || !above.outermost ||
        above.outermost->renderMode != CanvasRenderMode::ScreenSpaceOverlay) {
      return std::nullopt;
    }
    return above.nearest;
  }

 private:
  static constexpr int MAX_DEPTH = 64;
  static constexpr int KEPT = 8;

  // What OverlaySortingOrder finds from one object up to the root.
  struct Chain {
    bool hidden = false;  // an object being destroyed or a disabled canvas on the way
    std::optional<int> nearest;
    const Canvas* outermost = nullptr;
  };

  // The chain from `t` up, given the chain from its parent up.
  static Chain Add(const Transform& t, const Chain& above) {
    Chain chain = above;
    const GameObject& each = t.gameObject();
    if (each.destroyPending()) chain.hidden = true;
    if (const auto* canvas = each.GetComponent<Canvas>()) {
      if (!canvas->enabled()) chain.hidden = true;
      chain.nearest = canvas->sortingOrder;
      if (!above.outermost) chain.outermost = canvas;
    }
    return chain;
  }

  const Chain* Find(const Transform* t) const {
    for (int i = 0; i < kept_; ++i) {
      if (keys_[i] == t) return &chains_[i];
    }
    return nullptr;
  }

  void Keep(const Transform* t, const Chain& chain) {
    const int slot = kept_ < KEPT ? kept_++ : (next_++ % KEPT);
    keys_[slot] = t;
    chains_[slot] = chain;
  }

  const Transform* keys_[KEPT] = {};
  Chain chains_[KEPT];
  int kept_ = 0;
  unsigned next_ = 0;
};

int Depth(const Transform& t) {
  int depth = 0;
  for (const Transform* up = t.parent(); up; up = up->parent()) ++depth;
  return depth;
}

}  // namespace

EventSystem& EventSystem::Of(World& world) {
  if (auto* existing = world.GetSystem<EventSystem>()) return *existing;
  EventSystem& made = world.AddSystem(std::make_unique<EventSystem>(world));
  made.TakeUpEnabledTargets();
  return made;
}

void EventSystem::TakeUpEnabledTargets() {
  // Once, when the system is made: the images woken before it. Controls need no search: the
  // first one brings the system in its Awake, before its own OnEnable.
  world_.ForEachInHierarchy(
      [&](GameObject& object) {
        for (const auto& c : object.components()) {
          if (c->destroyPending() || !c->awoken()) continue;
          // Image is final, so its exact type tells it; a failed dynamic_cast would walk the
          // bases of every other component in the scene.
          if (typeid(*c) != typeid(Image)) continue;
          auto* image = static_cast<Image*>(c.get());
          Count(image->counted_);
          if (image->isActiveAndEnabled()) AddTarget(*image, image->targetIndex_, true);
        }
        return true;
      },
      true);
}

void EventSystem::Count(bool& counted) {
  if (counted) return;
  counted = true;
  ++counted_;
  if (targets_.capacity() < counted_) targets_.reserve(2 * counted_);
}

void EventSystem::Uncount(bool& counted) {
  if (!counted) return;
  counted = false;
  --counted_;
}

void EventSystem::AddTarget(Behaviour& behaviour, int& index, bool image) {
  if (index >= 0) return;
  index = static_cast<int>(targets_.size());
  targets_.push_back({&behaviour, &index, image});
}

void EventSystem::RemoveTarget(int& index) {
  if (index < 0) return;
  // Order does not matter here: ties are settled by hierarchy order.
  const auto at = static_cast<std::size_t>(index);
  if (at + 1 != targets_.size()) {
    targets_[at] = targets_.back();
    *targets_[at].index = index;
  }
  targets_.pop_back();
  index = -1;
}

void EventSystem::EarlyUpdate(World& world) {
  const InputFrame& frame = world.input.frame();
  if (!frame.pointerDown && !frame.pointerUp) return;
  const Vector2 point = frame.pointerPosition;
  if (frame.pointerDown && frame.pointerUp && frame.pointerHeld) {
    // Still held at the end of the frame: the old press ended and a new one began.
    Release(point);
    Press(point);
    return;
  }
  if (frame.pointerDown) Press(point);
  if (frame.pointerUp) Release(point);
}

void EventSystem::BeforeSceneUnload(World&) {
  if (UiControl* control = pressed_.get()) control->SetPressed(false);
  pressed_.Reset();
}

void EventSystem::SetSelected(UiControl* control) {
  UiControl* previous = selected_.get();
  if (previous == control) return;
  selected_ = control;
  // Told after the change, so that a control asking selected() in OnDeselect sees it is out.
  if (previous) previous->OnDeselect();
}

void EventSystem::Press(Vector2 point) {
  if (UiControl* previous = pressed_.get()) previous->SetPressed(false);
  GameObject* hit = HitTest(point);
  NoteHit(hit);
  UiControl* control = ReceiverOf(hit);
  if (selected_ && selected_.get() != control) SetSelected(nullptr);
  pressed_ = control;
  if (control && control->IsInteractable()) control->SetPressed(true);
}

void EventSystem::Release(Vector2 point) {
  UiControl* control = pressed_.get();
  pressed_.Reset();
  if (!control) return;
  control->SetPressed(false);
  GameObject* hit = HitTest(point);
  NoteHit(hit);
  if (ReceiverOf(hit) == control && control->IsInteractable()) control->Click();
}

void EventSystem::NoteHit(GameObject* hit) const {
  overFrame_ = world_.time.frameCount;
  over_ = hit != nullptr;
}

bool EventSystem::IsPointerOverUi() const {
  if (overFrame_ != world_.time.frameCount) NoteHit(HitTest(world_.input.mousePosition()));
  return over_;
}

GameObject* EventSystem::HitTest(Vector2 screenPoint) const {
  GameObject* best = nullptr;
  int bestOrder = INT_MIN;
  OverlayOrders orders;
  for (const Target& target : targets_) {
    const Behaviour& behaviour = *target.behaviour;
    if (behaviour.destroyPending() || !behaviour.enabled()) continue;
    if (target.image && !static_cast<const Image&>(behaviour).raycastTarget) continue;
    GameObject& object = behaviour.gameObject();
    // An object with an image and a control is listed twice.
    if (&object == best || !object.activeInHierarchy()) continue;
    const std::optional<int> order = orders.Of(object);
    if (!order || *order < bestOrder || !RectHolds(object, screenPoint, target.worldToLocal)) {
      continue;
    }
    // Later in hierarchy order draws later: on the same sorting order it wins.
    if (!best || *order > bestOrder || ComesAfter(object, *best)) {
      best = &object;
      bestOrder = *order;
    }
  }
  return best;
}

bool EventSystem::ComesAfter(const GameObject& a, const GameObject& b) const {
  const Transform* x = &a.transform();
  const Transform* y = &b.transform();
  int dx = Depth(*x);
  int dy = Depth(*y);
  // An object comes after its ancestors.
  for (; dx > dy; --dx) {
    if (x->parent() == y) return true;
    x = x->parent();
  }
  for (; dy > dx; --dy) {
    if (y->parent() == x) return false;
    y = y->parent();
  }
  if (x == y) return false;
  while (x->parent() != y->parent()) {
    x = x->parent();
    y = y->parent();
  }
  // Siblings, or two roots: the one met later in their list.
  const auto& siblings = x->parent() ? x->parent()->children() : world_.roots();
  for (const Transform* each : siblings) {
    if (each == x) return false;
    if (each == y) return true;
  }
  return false;
}

UiControl* EventSystem::ControlAt(Vector2 screenPoint) const {
  return ReceiverOf(HitTest(screenPoint));
}

UiControl* EventSystem::ReceiverOf(GameObject* hit) {
  for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent()) {
    if (UiControl* control = ControlOn(t->gameObject())) return control;
  }
  return nullptr;
}

bool EventSystem::IsClickable(const World& world, const GameObject& control) {
  if (control.world() != &world || !control.activeInHierarchy()) return false;
  const UiControl* own = ControlOn(control);
  return own && own->IsInteractable() && DrawingCanvas(control);
}

bool EventSystem::Click(World& world, std::string_view objectPath) {
  GameObject* object = world.Find(objectPath);
  if (!object) return false;
  UiControl* control = ReceiverOf(object);
  if (!control || !IsClickable(world, control->gameObject())) return false;
  control->Click();
  return true;
}

std::optional<Vector2> EventSystem::ScreenPointOf(const GameObject& object) {
  auto* rect = object.GetComponent<RectTransform>();
  if (!rect) return std::nullopt;
  const Canvas* outermost = nullptr;
  for (const Transform* t = &object.transform(); t; t = t->parent()) {
    if (const auto* canvas = t->gameObject().GetComponent<Canvas>()) outermost = canvas;
  }
  if (!outermost || outermost->renderMode != CanvasRenderMode::ScreenSpaceOverlay) {
    return std::nullopt;
  }
  const Vector2 centre = rect->rect().center();
  const Vector3 onScreen = object.transform().TransformPoint({centre.x, centre.y, 0});
  return Vector2{onScreen.x, onScreen.y};
}

}  // namespace engine
