/*
 * Offers one debug value as a dropdown and writes the choice into the saves or the settings only
 * when asked to. Opening fills the options for the kind in DebugValue and then subscribes; a
 * choice sets valueIsChanged_ and informs the panel, and saving turns the option number into game
 * data. Where option 0 is the neutral entry, real entries count from 1 and are shifted down by one
 * on saving. The control type has no neutral entry and is compared with the setting found at
 * opening.
 */
#include "game/debug/UI_DebugDropdown.h"

#include <algorithm>
#include <string>

#include "engine/core/FieldVisitor.h"
#include "engine/ui/TextLabel.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Dropdown.h"
#include "game/debug/UI_DebugMenu.h"
#include "game/level/LevelLogic.h"
#include "game/progression/GameManager.h"
#include "game/progression/GameplaySettings.h"
#include "game/progression/PlayerSavesData.h"

namespace game {

void UI_DebugDropdown::VisitFields(engine::FieldVisitor& v) {
  v.Field("DebugValue", DebugValue);
}

void UI_DebugDropdown::InitializeComponent() {
  MenuClosed();  // opened again without a close: still one listener each
  UI_DebugMenuComponent::InitializeComponent();
  DropdownList = GetComponentInChildren<engine::Dropdown>(false);
  engine::Dropdown* dropdown = DropdownList.get();
  if (!dropdown) return;
  GameplaySettings* settings = GameplaySettings::Instance.get();
  switch (DebugValue) {
    case DebugValues::LevelNumber:
      if (settings) FillLevels(*settings);
      break;
    case DebugValues::ColorScheme:
      if (settings) FillColors(*settings);
      break;
    case DebugValues::KeysAmount:
      break;  // the options come with the layout
    case DebugValues::ControlType:
      if (settings) FillControlTypes(*settings);
      break;
  }
  if (DebugValue != DebugValues::ControlType) dropdown->SetValue(0, false);
  // Subscribed only after the options and the first value are in place, so that filling the list
  // is not taken for a choice.
  valueListener_ = dropdown->valueChanged.AddListener([this](int value) { ValueWasChanged(value); });
  if (engine::Button* cancel = CancelButton.get()) {
    cancelListener_ = cancel->clicked.AddListener([this] { CancelButtonPressed(); });
  }
}

void UI_DebugDropdown::FillLevels(GameplaySettings& settings) {
  // The reference needs a dropdown that exists; InitializeComponent calls the fill methods only
  // after finding one.
  engine::Dropdown& dropdown = *DropdownList;
  dropdown.ClearOptions();
  std::vector<engine::DropdownOption> options{{}};
  // Main levels come first and bonus levels follow directly. WriteLevel relies on this order to
  // tell them apart by number alone.
  for (auto* list : {&settings.GetMainLevelsList(), &settings.GetBonusLevelsList()}) {
    for (const auto& level : *list) options.push_back({level->gameObject().name(), {}});
  }
  dropdown.AddOptions(options);
}

void UI_DebugDropdown::FillColors(GameplaySettings& settings) {
  engine::Dropdown& dropdown = *DropdownList;
  dropdown.ClearOptions();
  // Cleared after the options, because the old options refer to the textures destroyed here.
  swatches_.clear();
  std::vector<engine::DropdownOption> options{{}};
  for (const SceneColors& preset : settings.sceneColors) {
    auto swatch = std::make_unique<engine::Texture>();
    swatch->SetName("Swatch " + std::to_string(preset.id));
    swatch->width = 1;
    swatch->height = 1;
    swatch->pixels = {preset.world};
    options.push_back({std::string(), engine::Ref<engine::Texture>(swatch.get())});
    // Moving the pointer leaves the texture where it is, so the reference just given to the option
    // stays valid. Saving uses the position in the list; preset.id only goes into the texture's
    // name.
    swatches_.push_back(std::move(swatch));
  }
  dropdown.AddOptions(options);
}

void UI_DebugDropdown::FillControlTypes(GameplaySettings& settings) {
  engine::Dropdown& dropdown = *DropdownList;
  dropdown.ClearOptions();
  std::vector<std::string> names;
  for (std::string_view name : EnumNames(GameplaySettings::ControlType{})) names.emplace_back(name);
  dropdown.AddOptions(names);
  // The same mapping as in SaveValueToSavesData, 0 for Type1 and 1 for the rest, so the two must
  // change together.
  DropdownDefaultValue = settings.controlType == GameplaySettings::ControlType::Type1 ? 0 : 1;
  dropdown.SetValue(DropdownDefaultValue, false);
}

bool UI_DebugDropdown::DropdownValueIsDefault() const {
  const engine::Dropdown* dropdown = DropdownList.get();
  const int value = dropdown ? dropdown->value() : 0;
  return DebugValue == DebugValues::ControlType ? value == DropdownDefaultValue : value == 0;
}

void UI_DebugDropdown::ValueWasChanged(int) {
  // Choosing the default by hand is the same as cancelling: the change is forgotten and the panel
  // is told so.
  if (DropdownValueIsDefault()) {
    ResetValue();
    return;
  }
  valueIsChanged_ = true;
  if (UI_DebugMenu* panel = Panel()) panel->ValueWasChanges(ValueName.get(), CancelButtonObject());
}

void UI_DebugDropdown::ResetValue() {
  valueIsChanged_ = false;
  UI_DebugMenu* panel = Panel();
  // The control type goes back to its own default here, which may be option 1. For the other kinds
  // the dropdown itself is handed to the panel.
  if (DebugValue == DebugValues::ControlType) {
    if (engine::Dropdown* dropdown = DropdownList.get()) dropdown->SetValue(DropdownDefaultValue);
    if (panel) panel->ValuesWasReseted(ValueName.get(), CancelButtonObject());
    return;
  }
  if (panel) panel->ValuesWasReseted(DropdownList.get(), ValueName.get(), CancelButtonObject());
}

void UI_DebugDropdown::SaveValueToSavesData() {
  engine::Dropdown* dropdown = DropdownList.get();
  PlayerSavesData* saves = GameManager::playerSavesData.get();
  GameplaySettings* settings = GameplaySettings::Instance.get();
  // Without the check on valueIsChanged_, an untouched level, colour or key dropdown would write 0
  // - 1 = -1.
  if (!valueIsChanged_ || !dropdown || !saves || !settings) return;
  const int v = dropdown->value();
  switch (DebugValue) {
    case DebugValues::LevelNumber:
      WriteLevel(v, *saves, *settings);
      break;
    case DebugValues::ColorScheme:
      saves->Current_Color_Preset_Index = v - 1;
      break;
    case DebugValues::KeysAmount:
      saves->Collected_Keys = v - 1;
      break;
    case DebugValues::ControlType:
      settings->controlType =
          v == 0 ? GameplaySettings::ControlType::Type1 : GameplaySettings::ControlType::Type2;
      break;
  }
}

void UI_DebugDropdown::WriteLevel(int v, PlayerSavesData& saves, GameplaySettings& settings) {
  const int mainCount = static_cast<int>(settings.GetMainLevelsList().size());
  if (v <= mainCount) {
    // Only the two counters: while the random list is in use or a bonus level is due, the next
    // level comes from there, as it would after winning the level before the chosen one.
    saves.Completed_Standard_Levels_Count = v - 1;
    saves.Current_Level_Index = v - 1;
    return;
  }
  // With 20 main levels, option 5 is the fifth main level and stores 4 above, while option 23 is
  // the third bonus level and stores 2 here. The first counter is raised to the full bonus
  // interval.
  saves.Standard_Levels_Completed_After_Bonus = settings.bonusLevelEvery;
  saves.Completed_Bonus_Levels_Count = v - mainCount - 1;
}

// Also runs at the start of each opening, so it has to work when nothing is subscribed; an id of 0
// stands for no listener.
void UI_DebugDropdown::MenuClosed() {
  if (engine::Dropdown* dropdown = DropdownList.get()) dropdown->valueChanged.RemoveListener(valueListener_);
  if (engine::Button* cancel = CancelButton.get()) cancel->clicked.RemoveListener(cancelListener_);
  valueListener_ = 0;
  cancelListener_ = 0;
}

}  // namespace game
