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

// A choice among options. There is no pop-up list yet: a click moves to the next option, from
// the last back to the first. In JSON:
//
//   {"type": "Dropdown", "value": 1, "captionText": {"ref": "Quality/Label"},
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
  std::vector<PersistentCall> onValueChanged;  // from data
  UiEvent<int> valueChanged;                   // for code; not copied with the dropdown

  // The chosen option's index; 0 when there are no options.
  int value() const { return value_; }
  // Clamped to the options. A change updates the caption and, with notify, runs the persistent
  // calls then the code listeners.
  void SetValue(int value, bool notify = true);
  // After options were changed in code: clamps the value (without notifying) and shows it.
  void RefreshShownValue();

  // Moves to the next option (notifying); nothing unless IsInteractable().
  void Click() override;

  void VisitFields(FieldVisitor& v) override;
  void OnAfterDeserialize() override;
  void Awake() override;

 private:
  int Clamped(int value) const;

  int value_ = 0;
};

}  // namespace engine
