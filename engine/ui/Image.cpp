#include "engine/ui/Image.h"

#include "engine/core/FieldVisitor.h"

namespace engine {

void Image::VisitFields(FieldVisitor& v) {
  v.Field("sprite", sprite);
  v.Field("color", color);
  // "type" names the component in data, so the image type goes by another key.
  v.Field("imageType", type);
  v.Field("fillMethod", fillMethod);
  v.Field("fillOrigin", fillOrigin);
  v.Field("fillAmount", fillAmount);
  v.Field("preserveAspect", preserveAspect);
  v.Field("raycastTarget", raycastTarget);
}

}  // namespace engine
