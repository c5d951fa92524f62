#include "engine/ui/Image.h"

#include "engine/core/FieldVisitor.h"
#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"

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

void Image::Awake() {
  if (auto* events = world().GetSystem<EventSystem>()) events->Count(counted_);
}

void Image::OnEnable() {
  // Without an event system nothing is clicked; the first control brings one, and it takes up
  // the images enabled by then.
  if (auto* events = world().GetSystem<EventSystem>()) events->AddTarget(*this, targetIndex_, true);
}

void Image::OnDisable() {
  if (auto* events = world().GetSystem<EventSystem>()) events->RemoveTarget(targetIndex_);
}

void Image::OnDestroy() {
  if (auto* events = world().GetSystem<EventSystem>()) events->Uncount(counted_);
}

}  // namespace engine
