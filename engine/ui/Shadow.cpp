/*
 * Passes the shadow's tint and offset to a field visitor by name.
 */
#include "engine/ui/Shadow.h"

#include "engine/core/FieldVisitor.h"

namespace engine {

void Shadow::VisitFields(FieldVisitor& v) {
  v.Field("effectColor", effectColor);
  v.Field("effectDistance", effectDistance);
}

}  // namespace engine
