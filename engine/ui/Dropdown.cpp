/*
 * Shows the chosen option in a caption and lets a click change it, by stepping to the next option
 * or by opening a list built from template objects. Show copies the frame, then copies the item
 * inside that copy once per option and gives each copy a DropdownItem that reports its index to
 * Choose. A DropdownBlocker behind the list calls Hide instead. Choose closes the list and then
 * goes through SetValue, which updates the caption before it notifies.
 */
#include "engine/ui/Dropdown.h"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/core/FieldVisitor.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLabel.h"

namespace engine {

// One item of an open list: a click chooses its option.
class DropdownItem final : public UiControl {
 public:
  Ref<Dropdown> owner;
  int index = 0;
  void Click() override {
    if (!IsInteractable()) return;
    // The Ref reads empty once the dropdown is destroyed, so a late click on a leftover item does
    // nothing.
    if (Dropdown* dropdown = owner.get()) dropdown->Choose(index);
  }
};

// Covers the screen under an open list: a click there closes the list.
class DropdownBlocker final : public UiControl {
 public:
  Ref<Dropdown> owner;
  void Click() override {
    if (!IsInteractable()) return;
    if (Dropdown* dropdown = owner.get()) dropdown->Hide();
  }
};

namespace {

// The path of `object` below `ancestor` ("Item/Label"), or nothing when it is not below it.
std::optional<std::string> PathBelow(const GameObject& ancestor, const GameObject& object) {
  std::string path;
  for (const Transform* t = &object.transform(); t; t = t->parent()) {
    // Tested before the name is added, so the ancestor's own name stays out of the path: a label
    // inside Item gives "Label", then "Item/Label", then the ancestor is reached. An object that
    // is the ancestor itself yields an empty path, which is not the same as nothing.
    if (t == &ancestor.transform()) return path;
    path = path.empty() ? t->gameObject().name() : t->gameObject().name() + "/" + path;
  }
  return std::nullopt;
}

// In a copy of `original`, the copy of `part` (which lies inside `original`, or is it).
GameObject* TwinIn(GameObject& copy, const GameObject& original, const GameObject* part) {
  if (!part) return nullptr;
  const std::optional<std::string> path = PathBelow(original, *part);
  if (!path) return nullptr;
  if (path->empty()) return &copy;
  // Matching goes by names, so the copy's descendants must still carry the original's names when
  // this runs.
  Transform* found = copy.transform().Find(*path);
  return found ? &found->gameObject() : nullptr;
}

}  // namespace

void DropdownOption::VisitFields(FieldVisitor& v) {
  v.Field("text", text);
  v.Field("image", image);
}

void Dropdown::VisitFields(FieldVisitor& v) {
  UiControl::VisitFields(v);
  v.Field("options", options);
  v.Field("value", value_);
  v.Field("captionText", captionText);
  v.Field("captionImage", captionImage);
  v.Field("onValueChanged", onValueChanged);
  v.Field("template", listTemplate);
  v.Field("itemTemplate", itemTemplate);
  v.Field("itemText", itemText);
  v.Field("itemImage", itemImage);
}

// The index in the data may not fit the options: 5 with two options becomes 1.
void Dropdown::OnAfterDeserialize() {
  value_ = Clamped(value_);
}

void Dropdown::Awake() {
  UiControl::Awake();
  RefreshShownValue();
}

int Dropdown::Clamped(int value) const {
  if (options.empty()) return 0;
  return std::clamp(value, 0, static_cast<int>(options.size()) - 1);
}

void Dropdown::SetValue(int value, bool notify) {
  value = Clamped(value);
  // Compared after clamping, so asking for an index past the end while the last option is chosen
  // notifies nobody.
  if (value == value_) return;
  value_ = value;
  RefreshShownValue();
  if (!notify) return;
  // A persistent call may destroy this dropdown, so self is checked before the valueChanged member
  // is touched. Both kinds of listener get the local value, even if a call changes value_ in
  // between.
  const Ref<Dropdown> self(this);
  InvokePersistentCalls(onValueChanged, *this, "onValueChanged", MethodArgument::Of(value));
  if (self) valueChanged.Invoke(value);
}

void Dropdown::RefreshShownValue() {
  // Must precede the indexing below, since options may have shrunk since value_ was set.
  value_ = Clamped(value_);
  const DropdownOption* shown = options.empty() ? nullptr : &options[value_];
  if (TextLabel* label = captionText.get()) label->text = shown ? shown->text : std::string();
  if (Image* image = captionImage.get()) image->sprite = shown ? shown->image : Ref<Texture>();
}

void Dropdown::ClearOptions() {
  options.clear();
  value_ = 0;
  RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<DropdownOption>& added) {
  options.insert(options.end(), added.begin(), added.end());
  RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
  for (const std::string& text : texts) options.push_back({text, {}});
  RefreshShownValue();
}

void Dropdown::Click() {
  if (!IsInteractable() || options.empty()) return;
  if (listTemplate) {
    Show();
    return;
  }
  // Wraps round: with three options, 2 steps to 0. With a single option the value stays 0 and
  // SetValue returns without notifying.
  SetValue((value_ + 1) % static_cast<int>(options.size()));
}

void Dropdown::Show() {
  GameObject* frame = listTemplate.get();
  GameObject* item = itemTemplate.get();
  if (IsExpanded() || !IsInteractable() || options.empty() || !frame || !item || frame->isAsset()) {
    return;
  }
  // The outermost canvas: the blocker must cover the whole screen.
  Transform* rootCanvas = nullptr;
  // There is no early exit, so the last canvas met on the way up, the outermost, wins.
  for (Transform* t = &transform(); t; t = t->parent()) {
    if (t->gameObject().GetComponent<Canvas>()) rootCanvas = t;
  }
  const int sortingOrder = LIST_SORTING_ORDER;

  if (rootCanvas) {
    GameObject* blocker = world().CreateGameObject("Blocker", rootCanvas);
    blocker->layer = gameObject().layer;
    auto* rect = blocker->AddComponent<RectTransform>();
    // Opposite corner anchors with no extra size stretch the blocker over the whole root canvas.
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({1, 1});
    rect->SetSizeDelta({0, 0});
    blocker->AddComponent<Canvas>()->sortingOrder = sortingOrder - 1;
    blocker->AddComponent<Image>()->color = {0, 0, 0, 0};
    blocker->AddComponent<DropdownBlocker>()->owner = this;
    blocker_ = blocker;
  }

  GameObject* list = world().Instantiate(*frame, frame->transform().parent());
  list->SetName("Dropdown List");
  if (!list->GetComponent<Canvas>()) list->AddComponent<Canvas>();
  list->GetComponent<Canvas>()->sortingOrder = sortingOrder;
  // Stored before the item lookup, so that the Hide call below can find and destroy the half-built
  // list.
  list_ = list;
  // Renaming the list above does no harm, as the path leaves out the frame's own name. The lookup
  // fails when the item template is not inside the frame.
  GameObject* itemCopy = TwinIn(*list, *frame, item);
  if (!itemCopy) {
    Hide();
    return;
  }
  // Paths are taken relative to the item template, so they hold in each item copy whatever that
  // copy is renamed to.
  const std::optional<std::string> textPath =
      itemText ? PathBelow(*item, itemText->gameObject()) : std::nullopt;
  const std::optional<std::string> imagePath =
      itemImage ? PathBelow(*item, itemImage->gameObject()) : std::nullopt;

  // Items one height apart from where the template's item stands; the frame grows by as many
  // heights as there are items past the first, keeping its margins.
  auto* itemRect = itemCopy->GetComponent<RectTransform>();
  const Vector2 first = itemRect ? itemRect->anchoredPosition() : Vector2{};
  const float height = itemRect ? itemRect->size().y : 0;
  if (auto* listRect = list->GetComponent<RectTransform>()) {
    const Vector2 size = listRect->sizeDelta();
    // Three options of height 40 add 80 to the frame, and the items stand at first.y, first.y - 40
    // and first.y - 80.
    listRect->SetSizeDelta({size.x, size.y + height * static_cast<float>(options.size() - 1)});
  }
  items_.clear();
  items_.reserve(options.size());
  for (std::size_t i = 0; i < options.size(); ++i) {
    GameObject* made = world().Instantiate(*itemCopy, itemCopy->transform().parent());
    made->SetName("Item " + std::to_string(i) + ": " + options[i].text);
    if (auto* rect = made->GetComponent<RectTransform>()) {
      rect->SetAnchoredPosition({first.x, first.y - height * static_cast<float>(i)});
    }
    if (textPath) {
      // An empty path means the label sits on the item object itself.
      Transform* t = textPath->empty() ? &made->transform() : made->transform().Find(*textPath);
      if (auto* label = t ? t->gameObject().GetComponent<TextLabel>() : nullptr) {
        label->text = options[i].text;
      }
    }
    if (imagePath) {
      Transform* t = imagePath->empty() ? &made->transform() : made->transform().Find(*imagePath);
      if (auto* image = t ? t->gameObject().GetComponent<Image>() : nullptr) {
        image->sprite = options[i].image;
      }
    }
    auto* choice = made->AddComponent<DropdownItem>();
    // Owner and index are set before the item is activated, so it cannot be clicked without them.
    choice->owner = this;
    choice->index = static_cast<int>(i);
    made->SetActive(true);
    items_.emplace_back(made);
  }
  // Activated last, once the items are in place.
  list->SetActive(true);
}

// Also called when nothing is open, hence the test on each reference.
void Dropdown::Hide() {
  // Destroyed at the end of the frame; the references read empty from now on.
  if (GameObject* list = list_.get()) world().Destroy(list);
  if (GameObject* blocker = blocker_.get()) world().Destroy(blocker);
  list_.Reset();
  blocker_.Reset();
  items_.clear();
}

// Closing first means listeners already see IsExpanded() as false. Picking the current option just
// closes the list, as SetValue finds no change.
void Dropdown::Choose(int index) {
  Hide();
  SetValue(index);
}

// The list and blocker may hang outside this object's own hierarchy, so they are closed explicitly
// rather than left to go with it.
void Dropdown::OnDisable() {
  UiControl::OnDisable();
  Hide();
}

void Dropdown::OnDestroy() {
  Hide();
  UiControl::OnDestroy();
}

}  // namespace engine
