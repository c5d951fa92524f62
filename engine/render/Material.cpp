/*
 * Stores colours and textures in two lists searched linearly by integer property id. Each entry
 * also keeps its name, because only names are serialised. After loading, OnAfterDeserialize must
 * turn the names back into ids before lookups can match.
 */
#include "engine/render/Material.h"

#include "engine/render/Shader.h"

namespace engine {

namespace {
int ColorId() {
  // Looked up once, on the first call, then kept.
  static const int id = Shader::PropertyToID("_Color");
  return id;
}
int MainTexId() {
  static const int id = Shader::PropertyToID("_MainTex");
  return id;
}
}  // namespace

Color Material::GetColor(int propertyId) const {
  for (const auto& p : colors_) {
    if (p.id == propertyId) return p.value;
  }
  // An unset colour reads as white, so only HasProperty can tell it from one set to white.
  return Color::white();
}

void Material::SetColor(int propertyId, Color value) {
  for (auto& p : colors_) {
    if (p.id == propertyId) {
      p.value = value;
      return;
    }
  }
  colors_.push_back({Shader::PropertyName(propertyId), value, propertyId});
}

Texture* Material::GetTexture(int propertyId) const {
  for (const auto& p : textures_) {
    if (p.id == propertyId) return p.texture.get();
  }
  // Null also comes back for an entry that holds a null texture; HasProperty is still true for
  // that one.
  return nullptr;
}

void Material::SetTexture(int propertyId, Texture* texture) {
  for (auto& p : textures_) {
    if (p.id == propertyId) {
      p.texture = texture;
      return;
    }
  }
  textures_.push_back({Shader::PropertyName(propertyId), Ref<Texture>(texture), propertyId});
}

bool Material::HasProperty(int propertyId) const {
  for (const auto& p : colors_) {
    if (p.id == propertyId) return true;
  }
  for (const auto& p : textures_) {
    if (p.id == propertyId) return true;
  }
  return false;
}

Color Material::color() const { return GetColor(ColorId()); }
void Material::SetColor(Color value) { SetColor(ColorId(), value); }
Texture* Material::mainTexture() const { return GetTexture(MainTexId()); }

std::unique_ptr<Material> Material::Clone() const {
  auto copy = std::make_unique<Material>();
  copy->SetName(name() + " (Instance)");
  copy->shader = shader;
  // The entries bring their ids along, so the copy answers lookups without OnAfterDeserialize.
  copy->colors_ = colors_;
  copy->textures_ = textures_;
  return copy;
}

void Material::VisitFields(FieldVisitor& v) {
  v.Field("shader", shader);
  v.Field("colors", colors_);
  v.Field("textures", textures_);
}

void Material::OnAfterDeserialize() {
  for (auto& p : colors_) p.id = Shader::PropertyToID(p.name);
  for (auto& p : textures_) p.id = Shader::PropertyToID(p.name);
}

}  // namespace engine
