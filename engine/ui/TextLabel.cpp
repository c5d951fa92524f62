/*
 * Hands a label's data fields to a visitor by name, and keeps the label in the world's active list
 * from OnEnable until OnDisable.
 */
#include "engine/ui/TextLabel.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"

namespace engine {

void TextLabel::VisitFields(FieldVisitor& v) {
  v.Field("text", text);
  v.Field("fontSize", fontSize);
  v.Field("color", color);
  v.Field("alignment", alignment);
  v.Field("richText", richText);
  v.Field("spriteSheet", spriteSheet);
}

void TextLabel::OnEnable() { world().Active<TextLabel>().Add(*this); }
void TextLabel::OnDisable() { world().Active<TextLabel>().Remove(*this); }

}  // namespace engine
