#include "engine/render/MeshRenderer.h"

namespace engine {

Material* MeshRenderer::material() {
  if (!instance_ || sharedMaterial_.get() != instance_.get()) {
    Material* shared = sharedMaterial_.get();
    instance_ = shared ? shared->Clone() : std::make_unique<Material>();
    sharedMaterial_ = instance_.get();
  }
  return instance_.get();
}

Color MeshRenderer::color() const {
  if (hasColor_) return color_;
  const Material* shared = sharedMaterial_.get();
  return shared ? shared->color() : Color::white();
}

}  // namespace engine
