#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/text/SpriteSheet.h"

namespace engine {

enum class TextAlignment : int { Left, Center, Right };
constexpr auto EnumNames(TextAlignment) {
  return std::array<std::string_view, 3>{"Left", "Center", "Right"};
}

// A line of text, on a UI canvas (in its RectTransform) or in the 3D world (centred on the
// object, like the multiplier on a bonus key). With richText the text may carry markup tags,
// which the renderer interprets.
class TextLabel : public Behaviour {
 public:
  std::string text;
  int fontSize = 36;  // canvas units (pixels on an unscaled overlay canvas)
  Color color = Color::white();
  TextAlignment alignment = TextAlignment::Center;
  bool richText = true;
  Ref<SpriteSheet> spriteSheet;  // the pictures of <sprite=N> tags

  void VisitFields(FieldVisitor& v) override;
  // The enabled labels are the world's Active<TextLabel>() list: the renderer finds the labels
  // placed in the 3D world there.
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
