#include "engine/ui/EventSystem.h"

#include <memory>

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
  EventSystem::Of(world());
}

void UiControl::OnDisable() {
  // A control switched off mid-press is released without a click.
  SetPressed(false);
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
    if (auto* control = dynamic_cast<UiControl*>(c.get()); control && control->enabled()) {
      return control;
    }
  }
  return nullptr;
}

bool IsRaycastTarget(const GameObject& object) {
  for (const auto& c : object.components()) {
    if (c->destroyPending()) continue;
    if (auto* control = dynamic_cast<UiControl*>(c.get())) {
      if (control->enabled()) return true;
    } else if (auto* image = dynamic_cast<Image*>(c.get())) {
      if (image->enabled() && image->raycastTarget) return true;
    }
  }
  return false;
}

bool RectHolds(const GameObject& object, Vector2 point) {
  auto* rect = object.GetComponent<RectTransform>();
  if (!rect) return false;
  // Through the inverse transform, so scaled and turned rectangles are tested as drawn.
  const Vector3 local = object.transform().InverseTransformPoint({point.x, point.y, 0});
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

}  // namespace

EventSystem& EventSystem::Of(World& world) {
  if (auto* existing = world.GetSystem<EventSystem>()) return *existing;
  return world.AddSystem(std::make_unique<EventSystem>(world));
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

void EventSystem::Press(Vector2 point) {
  if (UiControl* previous = pressed_.get()) previous->SetPressed(false);
  GameObject* hit = HitTest(point);
  NoteHit(hit);
  UiControl* control = ReceiverOf(hit);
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
  Hit best;
  const auto& roots = world_.roots();
  for (std::size_t i = 0; i < roots.size(); ++i) Visit(*roots[i], CanvasScope{}, screenPoint, best);
  return best.object;
}

UiControl* EventSystem::ControlAt(Vector2 screenPoint) const {
  return ReceiverOf(HitTest(screenPoint));
}

void EventSystem::Visit(Transform& t, CanvasScope scope, Vector2 point, Hit& best) {
  GameObject& object = t.gameObject();
  if (object.destroyPending() || !object.activeSelf()) return;
  if (const auto* canvas = object.GetComponent<Canvas>()) {
    // Nothing under a hidden canvas is drawn, nested canvases included.
    if (!canvas->enabled()) return;
    // The outermost canvas decides where its UI is; a nested one only sorts.
    if (!scope.inCanvas) {
      scope.inCanvas = true;
      scope.overlay = canvas->renderMode == CanvasRenderMode::ScreenSpaceOverlay;
    }
    scope.sortingOrder = canvas->sortingOrder;
  }
  if (scope.inCanvas) {
    if (!scope.overlay) return;
    // Later in hierarchy order draws later: on the same sorting order it wins.
    if (scope.sortingOrder >= best.sortingOrder && IsRaycastTarget(object) &&
        RectHolds(object, point)) {
      best = {&object, scope.sortingOrder};
    }
  }
  const auto& children = t.children();
  for (std::size_t i = 0; i < children.size(); ++i) Visit(*children[i], scope, point, best);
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
