#pragma once

#include <string>
#include <vector>

#include "engine/core/MethodRegistry.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Image;
class TextLabel;

struct DropdownOption {
  std::string text;
  Ref<Texture> image;

  void VisitFields(FieldVisitor& v);
};

// A choice among options. A click opens the list: a copy of `template` (an inactive object
// under the dropdown) with one copy of `itemTemplate` (an inactive object inside it) per option,
// each showing its text on `itemText` and its image on `itemImage` (both inside the item
// template, both optional), stacked downwards one item height apart. The list is drawn above
// all other UI, and a transparent blocker covers the rest of the screen: a click on an item
// chooses it and closes the list, a click anywhere else closes it and does nothing more. A
// dropdown without a template steps to the next option on a click instead. In JSON:
//
//   {"type": "Dropdown", "value": 1, "captionText": {"ref": "Quality/Label"},
//    "template": {"ref": "Quality/Template"}, "itemTemplate": {"ref": "Quality/Template/Item"},
//    "itemText": {"ref": "Quality/Template/Item/Label"},
//    "options": [{"text": "Low"}, {"text": "High", "image": "textures/high.png"}],
//    "onValueChanged": [{"target": {"ref": "Settings"}, "method": "SetQuality"}]}
//
// The caption label shows the chosen option's text and the caption image, when set, its image.
// The persistent calls get the new index when their method takes an int.
class Dropdown : public UiControl {
 public:
  std::vector<DropdownOption> options;
  Ref<TextLabel> captionText;
  Ref<Image> captionImage;
  Ref<GameObject> listTemplate;  // "template" in data
  Ref<GameObject> itemTemplate;
  Ref<TextLabel> itemText;
  Ref<Image> itemImage;
  std::vector<PersistentCall> onValueChanged;  // from data
  UiEvent<int> valueChanged;                   // for code; not copied with the dropdown

  // The chosen option's index; 0 when there are no options.
  int value() const { return value_; }
  // Clamped to the options. A change updates the caption and, with notify, runs the persistent
  // calls then the code listeners.
  void SetValue(int value, bool notify = true);
  // After options were changed in code: clamps the value (without notifying) and shows it.
  void RefreshShownValue();
  // Empties the options (the value becomes 0, without notifying) / appends options; both
  // refresh the caption.
  void ClearOptions();
  void AddOptions(const std::vector<DropdownOption>& added);
  void AddOptions(const std::vector<std::string>& texts);

  // Opens the list (see above); nothing without a template, options or IsInteractable().
  void Show();
  // Closes the list, choosing nothing.
  void Hide();
  bool IsExpanded() const { return static_cast<bool>(list_); }
  // The open list and its items, in option order (for tests and tools).
  GameObject* list() const { return list_.get(); }
  const std::vector<Ref<GameObject>>& items() const { return items_; }

  // Opens the list, or without a template moves to the next option (notifying); nothing
  // unless IsInteractable().
  void Click() override;

  void VisitFields(FieldVisitor& v) override;
  void OnAfterDeserialize() override;
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;

  // The list sorts this far above its canvas, the blocker one below it.
  static constexpr int LIST_SORTING_ORDER = 30000;

 private:
  friend class DropdownItem;
  int Clamped(int value) const;
  void Choose(int index);

  int value_ = 0;
  Ref<GameObject> list_;
  Ref<GameObject> blocker_;
  std::vector<Ref<GameObject>> items_;
};

}  // namespace engine
