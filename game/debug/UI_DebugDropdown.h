#pragma once

#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/render/Texture.h"
#include "game/debug/UI_DebugMenuComponent.h"

namespace engine {
class Dropdown;
}

namespace game {

struct PlayerSavesData;
class GameplaySettings;

// A debug value chosen from a dropdown: the next level, the colour preset, the collected keys
// or the control type. For all but the control type, option 0 means "no change".
class UI_DebugDropdown : public UI_DebugMenuComponent {
 public:
  enum class DebugValues : int { LevelNumber, ColorScheme, KeysAmount, ControlType };

  DebugValues DebugValue = DebugValues::LevelNumber;
  engine::Ref<engine::Dropdown> DropdownList;
  int DropdownDefaultValue = 0;

  void InitializeComponent() override;
  void ResetValue() override;
  void SaveValueToSavesData() override;
  void MenuClosed() override;

  void VisitFields(engine::FieldVisitor& v) override;

 private:
  void ValueWasChanged(int value);
  bool DropdownValueIsDefault() const;
  void CancelButtonPressed() { ResetValue(); }
  void FillLevels(GameplaySettings& settings);
  void FillColors(GameplaySettings& settings);
  void FillControlTypes(GameplaySettings& settings);
  static void WriteLevel(int v, PlayerSavesData& saves, GameplaySettings& settings);

  // The colour swatches the options show: one 1x1 texture per preset, made at each opening.
  std::vector<std::unique_ptr<engine::Texture>> swatches_;
  int valueListener_ = 0;
  int cancelListener_ = 0;
};

constexpr auto EnumNames(UI_DebugDropdown::DebugValues) {
  return std::array<std::string_view, 4>{"LevelNumber", "ColorScheme", "KeysAmount", "ControlType"};
}

}  // namespace game
