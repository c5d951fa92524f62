#pragma once

#include <climits>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/WorldSystem.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"

namespace engine {

class FieldVisitor;
class GameObject;
class Transform;
class World;

// What the event system can click: Button, Toggle, Dropdown, InputField. A control takes the
// presses that land on its rectangle or on anything inside it (its label, its images).
class UiControl : public Behaviour {
 public:
  bool interactable = true;

  // Interactable, enabled and active in the hierarchy: a click would do something.
  bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
  // Between a press on the control and the release.
  bool pressed() const { return pressed_; }

  // What a press and a release on the control do. Does nothing unless IsInteractable().
  virtual void Click() = 0;
  // The control was the event system's selected one (see EventSystem::SetSelected) and is no
  // longer: a press landed elsewhere, another control was selected, or it was disabled.
  virtual void OnDeselect() {}

  void VisitFields(FieldVisitor& v) override;
  // A control that overrides these calls them too: they keep it among the raycast targets.
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  // The pressed state changed (for the looks).
  virtual void OnPressedChanged() {}

 private:
  friend class EventSystem;
  void SetPressed(bool pressed);

  bool pressed_ = false;
  int targetIndex_ = -1;
  bool counted_ = false;
};

// Turns pointer presses into clicks on UI controls; added to a world by the first control that
// wakes. It runs right after the frame's input is read (EarlyUpdate), so behaviours see the
// clicks' effects in the same frame.
//
// A press goes to the topmost raycast target under the pointer: an object active in the
// hierarchy, on a screen-space overlay canvas whose canvases are all enabled, that has an
// enabled control or an enabled Image with raycastTarget, and whose rectangle holds the
// point. Topmost means the highest sortingOrder of its nearest canvas, then the later one in
// hierarchy order (drawn last). The press belongs to the control on that object or on its
// nearest ancestor; an image inside no control swallows it (a fade over the screen blocks
// clicks). The release clicks the pressed control if the same test under the pointer finds it
// again and it is still interactable; a press and a release in one frame click too.
// World-space canvases take no presses (that would need the camera).
//
// Hit testing runs only on frames with a press or a release and allocates nothing. It looks at
// the raycast targets alone (enabled controls and images, which join the list when they are
// enabled and leave it when they are disabled), never at the rest of the scene, and works out
// hierarchy order only between the targets under the pointer. The rectangles are where the
// last layout pass (the end of the previous frame) put them.
class EventSystem : public WorldSystem {
 public:
  explicit EventSystem(World& world) : world_(world) {}

  // Made on first use (by the first control that wakes), it takes up the images already
  // enabled.
  static EventSystem& Of(World& world);

  SystemOrder order() const override { return SystemOrder::UiEvents; }

  void EarlyUpdate(World& world) override;
  void BeforeSceneUnload(World& world) override;

  // Whether the pointer is over a raycast target this frame (worked out on the first ask of the
  // frame when no press or release did already). For gameplay that must ignore taps on the UI.
  bool IsPointerOverUi() const;
  // The control the pointer went down on, until the release.
  UiControl* pressedControl() const { return pressed_.get(); }
  // The control that holds the keyboard (a focused input field), or null. A press that goes
  // to any other control, or to none, deselects it (OnDeselect) before that control hears of
  // the press; so does disabling it.
  UiControl* selected() const { return selected_.get(); }
  // Selecting another control deselects the one before; null deselects.
  void SetSelected(UiControl* control);

  // The topmost raycast target at a point on the screen (pixels from the lower-left corner), and
  // the control a press there goes to (null when nothing is hit or an image swallows it).
  GameObject* HitTest(Vector2 screenPoint) const;
  UiControl* ControlAt(Vector2 screenPoint) const;

  // A scripted click for tests and bots, by World::Find path ("UI/Finish Screen/Continue
  // Button"): the object's control, or its nearest ancestor's, is clicked when IsClickable.
  // True when a control was clicked; false, and nothing happens, otherwise. Other UI covering
  // the control does not stop it: aim the pointer (ScreenPointOf) for a click the way a player
  // makes it.
  static bool Click(World& world, std::string_view objectPath);
  // The object has an interactable control, is active in the hierarchy of this world and is
  // drawn: it sits inside a canvas, and that canvas and every canvas above it are enabled.
  static bool IsClickable(const World& world, const GameObject& control);
  // The centre of the object's rectangle on the screen, in pixels; none when it has no
  // RectTransform or is not on a screen-space overlay canvas.
  static std::optional<Vector2> ScreenPointOf(const GameObject& object);

  // Enabled controls and images (whatever their raycastTarget flag, read at each test).
  std::size_t raycastTargetCount() const { return targets_.size(); }

 private:
  friend class UiControl;
  friend class Image;

  struct Target {
    Behaviour* behaviour;
    int* index;  // the member's own record of its place here
    bool image;
    // A press tests every target's rectangle through the inverse of its world matrix; the UI
    // seldom moves, so each target keeps its own and a press inverts only what moved.
    mutable InverseCache worldToLocal{};
  };

  // Every control and image that exists may be enabled at once: room for all of them is made
  // when they wake, so that enabling one in play never allocates.
  void Count(bool& counted);
  void Uncount(bool& counted);
  void AddTarget(Behaviour& behaviour, int& index, bool image);
  void RemoveTarget(int& index);
  void TakeUpEnabledTargets();
  // Whether `a` comes after `b` in hierarchy order (drawn later).
  bool ComesAfter(const GameObject& a, const GameObject& b) const;
  static UiControl* ReceiverOf(GameObject* hit);
  void Press(Vector2 point);
  void Release(Vector2 point);
  void NoteHit(GameObject* hit) const;

  World& world_;
  std::vector<Target> targets_;
  std::size_t counted_ = 0;
  Ref<UiControl> pressed_;
  Ref<UiControl> selected_;
  mutable int overFrame_ = -1;
  mutable bool over_ = false;
};

}  // namespace engine
