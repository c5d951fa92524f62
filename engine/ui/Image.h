#pragma once

#include <array>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/render/Texture.h"

namespace engine {

// Simple draws the whole sprite; Filled draws the part fillAmount uncovers.
enum class ImageType : int { Simple, Filled };
constexpr auto EnumNames(ImageType) {
  return std::array<std::string_view, 2>{"Simple", "Filled"};
}

enum class ImageFillMethod : int { Horizontal, Vertical, Radial360 };
constexpr auto EnumNames(ImageFillMethod) {
  return std::array<std::string_view, 3>{"Horizontal", "Vertical", "Radial360"};
}

// A sprite drawn in its object's RectTransform, tinted by `color`.
class Image final : public Behaviour {
 public:
  Ref<Texture> sprite;
  Color color = Color::white();
  ImageType type = ImageType::Simple;
  ImageFillMethod fillMethod = ImageFillMethod::Horizontal;
  // Where the fill starts. Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top;
  // Radial360: 0 bottom, 1 right, 2 top, 3 left.
  int fillOrigin = 0;
  // Kept as set, so that code may run it past the ends (a timer overshooting); the drawing
  // uses shownFillAmount().
  float fillAmount = 1;
  bool preserveAspect = false;
  bool raycastTarget = true;  // takes pointer presses

  float shownFillAmount() const { return Mathf::Clamp01(fillAmount); }

  void VisitFields(FieldVisitor& v) override;
  // Keep the image among the event system's raycast targets while it is enabled.
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class EventSystem;
  int targetIndex_ = -1;
  bool counted_ = false;
};

}  // namespace engine
