#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/text/TextLayout.h"

namespace engine {
class Camera;
class Canvas;
class GlyphAtlas;
class Image;
class Shadow;
class TextLabel;
class Texture;
class Transform;
class World;
}  // namespace engine

namespace engine::gl {

// One corner of a UI quad: pixels from the drawable's lower-left corner, texture coordinates,
// a colour (RGBA bytes), how far the coverage is blurred, in pixels (soft shadows of text;
// 0 samples once), and for a label of the 3D world its depth as the camera's projection puts
// it (-1 near .. 1 far), so that the scene in front of it can hide it.
struct UiVertex {
  float x = 0;
  float y = 0;
  float u = 0;
  float v = 0;
  std::uint32_t color = 0;
  float softness = 0;
  float depth = 0;
  float source = 0;  // what the quad samples: one of the UiSource values, or an image's layer
};

// What a quad samples besides the renderer's layered images (sources 0 and up).
enum UiSource : int {
  UI_SOURCE_OWN_TEXTURE = -3,  // the image of its batch, in a texture of its own
  UI_SOURCE_WHITE = -2,        // nothing: plain colour
  UI_SOURCE_GLYPHS = -1,       // the glyph atlas
};

// A run of quads drawn in one call: they all sample the shared textures (the glyph atlas and
// the layered images), or all the one image of `texture`, too large for a layer.
struct UiBatch {
  const Texture* texture = nullptr;
  std::uint32_t firstQuad = 0;
  std::uint32_t quadCount = 0;
};

// What the draw list needs to know of an image beyond its asset: its size in pixels, and
// whether it is a flat shape (one colour, only alpha shaped at the rim: a rounded panel, a
// circle), which stretches by keeping its corners and stretching its middle.
struct UiImageInfo {
  int width = 0;
  int height = 0;
  bool shape = false;
  // Its layer among the renderer's layered images, where it fills the lower-left corner
  // (uScale x vScale of the layer); -1: drawn from a texture of its own.
  int layer = -1;
  float uScale = 1;
  float vScale = 1;
};

class UiImageSource {
 public:
  virtual ~UiImageSource() = default;
  virtual UiImageInfo Info(const Texture& texture) = 0;
};

// How the renderer dresses text the content did not give a Shadow: a soft drop shadow under
// light text keeps it readable over the bright scene. Sizes are shares of the text's size.
struct UiTextStyle {
  bool softShadows = true;
  Color shadowColor{0.04f, 0.05f, 0.16f, 0.42f};
  Vector2 shadowOffset{0.0f, -0.07f};
  float shadowSoftness = 0.09f;
  float lightTextLuminance = 0.5f;  // text at least this light gets the shadow
};

// The UI of a frame as batched quads, pure CPU (the renderer uploads and draws it):
//   - labels in the 3D world (TextLabels under no overlay canvas, like the bonus keys'
//     multipliers): laid out on the label's own plane (font units times
//     WORLD_UNITS_PER_FONT_UNIT, centred on the object) and projected through the main
//     camera, so they shrink with distance and lie as placed; far ones first;
//   - the enabled overlay canvases in sortingOrder (ties in the order they were enabled),
//     each drawn in hierarchy order: Images (sprite, colour, fill), their Shadows, TextLabels.
// Canvas units become drawable pixels through the canvas's scale (the layout puts canvas roots
// on world.screen; a drawable of another size is scaled to it). Quads in draw order; batches
// join neighbours that sample the shared textures (all but images too large for a layer), so a
// frame is one or two draw calls. Buffers are kept between frames.
class UiDrawList {
 public:
  // atlas may be null (no font): text is left out.
  UiDrawList(GlyphAtlas* atlas, UiImageSource& images, UiTextStyle style = {});

  void Build(const World& world, int widthPx, int heightPx);

  const std::vector<UiVertex>& vertices() const { return vertices_; }  // 4 per quad
  const std::vector<UiBatch>& batches() const { return batches_; }
  std::size_t quadCount() const { return vertices_.size() / 4; }
  // Texts laid out this frame, overlay and world.
  std::size_t textCount() const { return texts_; }
  // Of them, labels of the 3D world.
  std::size_t worldTextCount() const { return worldTexts_; }
  // The first batches are the labels of the 3D world (depth-tested against the scene), the
  // rest the canvases.
  std::size_t worldBatchCount() const { return worldBatches_; }

  // A label of the 3D world is this many world units tall per unit of font size.
  static constexpr float WORLD_UNITS_PER_FONT_UNIT = 0.01f;
  // Labels of the 3D world shown smaller than this (in pixels of font size) are left out.
  static constexpr float MIN_WORLD_TEXT_PIXELS = 9.0f;

 private:
  struct Frame;  // corners of a rectangle on the drawable
  void BuildOnce(const World& world, int widthPx, int heightPx);
  void AddCanvas(const Canvas& canvas);
  void Walk(const Transform& transform);
  void AddImage(const Image& image, const Shadow* shadow, const Transform& transform);
  void AddText(const TextLabel& label, const Shadow* shadow, Rect box, float pixelsPerUnit,
               bool onCanvas);
  void AddWorldLabels(const World& world);

  void DrawImage(const Image& image, const Frame& frame, Color color);
  void DrawSliced(const Frame& frame, float s0, float t0, float s1, float t1,
                  const Texture* texture, const UiImageInfo& info, Color color);
  void DrawRadial(const Frame& frame, float amount, int origin, const Texture* texture,
                  Color color);
  // A quad given by its corners (lower-left, upper-left, upper-right, lower-right).
  void Quad(const Vector2 p[4], const Vector2 uv[4], Color color, float softness,
            const Texture* texture, bool glyphs, const float* depth = nullptr);
  void Quad(const TextQuad& quad, Vector2 offset, Color color, float softness,
            const Texture* texture, bool glyphs);

  GlyphAtlas* atlas_;
  UiImageSource& images_;
  UiTextStyle style_;
  TextLayout layout_;
  std::vector<TextQuad> textQuads_;
  std::vector<const Canvas*> canvases_;
  struct WorldLabel {
    const TextLabel* label;
    Vector2 point;
    float depth;
    float pixelsPerUnit;
  };
  std::vector<WorldLabel> worldLabels_;
  struct Projection {
    Projection(const Camera& camera, float width, float height);
    Vector3 ToScreen(Vector3 worldPoint, float* ndcDepth = nullptr) const;
    Matrix4x4 view;
    Matrix4x4 projection;
    float width;
    float height;
    float nearPlane;
  };
  // While a label of the 3D world is laid out: its plane, from layout pixels to its own units.
  struct OnLabel {
    Matrix4x4 toWorld;
    const Projection* projection = nullptr;
    float unitsPerPixel = 0;
    bool active = false;
  };
  OnLabel onLabel_;
  // The labels the canvases drew this frame, sorted.
  std::vector<const TextLabel*> overlayLabels_;
  bool newBatch_ = false;
  std::vector<UiVertex> vertices_;
  std::vector<UiBatch> batches_;
  Vector2 scale_{1, 1};  // drawable pixels per world.screen pixel
  std::size_t texts_ = 0;
  std::size_t worldTexts_ = 0;
  std::size_t worldBatches_ = 0;
};

}  // namespace engine::gl
