#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/render/Texture.h"

namespace engine {

// Named colour and texture properties for a shader. Shared as an asset: every renderer that
// uses a material changes colour with it; MeshRenderer::material() makes a private copy.
class Material final : public NamedObject {
 public:
  std::string shader = "Standard";

  Color GetColor(int propertyId) const;
  void SetColor(int propertyId, Color value);
  Texture* GetTexture(int propertyId) const;
  void SetTexture(int propertyId, Texture* texture);
  bool HasProperty(int propertyId) const;

  // "_Color" and "_MainTex".
  Color color() const;
  void SetColor(Color value);
  Texture* mainTexture() const;

  std::unique_ptr<Material> Clone() const;

  void VisitFields(FieldVisitor& v) override;
  void OnAfterDeserialize() override;

 private:
  struct ColorProperty {
    std::string name;
    Color value;
    int id = 0;
    void VisitFields(FieldVisitor& v) {
      v.Field("name", name);
      v.Field("value", value);
    }
  };
  struct TextureProperty {
    std::string name;
    Ref<Texture> texture;
    int id = 0;
    void VisitFields(FieldVisitor& v) {
      v.Field("name", name);
      v.Field("texture", texture);
    }
  };

  std::vector<ColorProperty> colors_;
  std::vector<TextureProperty> textures_;
};

}  // namespace engine
