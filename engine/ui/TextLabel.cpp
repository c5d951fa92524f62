/*
 * Hands each of the label's public settings to a field visitor under the member's own name.
 */
#include "engine/ui/TextLabel.h"

#include "engine/core/FieldVisitor.h"

namespace engine {

void TextLabel::VisitFields(FieldVisitor& v) {
  v.Field("text", text);
  v.Field("fontSize", fontSize);
  v.Field("color", color);
  v.Field("alignment", alignment);
  v.Field("richText", richText);
  v.Field("spriteSheet", spriteSheet);
}

}  // namespace engine
