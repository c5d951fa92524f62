#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/gl/ShaderProgram.h"
#include "engine/gl/ui/UiDrawList.h"
#include "engine/gl/ui/UiImages.h"
#include "engine/window/FrameDrawer.h"

namespace engine {
class Font;
class GlyphAtlas;
}  // namespace engine

namespace engine::gl {

struct UiRendererOptions {
  std::string fontFile;  // empty: the UI typeface from the system's fonts
  UiTextStyle textStyle;
  // Labels of the 3D world are depth-tested against the scene's depth buffer (left by the
  // scene drawer, with the camera's projection: -1 near, 1 far, GL's default depth range).
  bool depthTestWorldLabels = true;
};

// Draws the UI of a frame over what is already in the back buffer: the draw list of
// UiDrawList with one shader for the shared textures and a plain one for images with a
// texture of their own (textured, coloured quads, alpha blended), one draw call per batch: the glyph atlas and the layered images are bound together, so a frame is one or two
// calls. Images are uploaded on first use; the glyph atlas only where it changed. Uses
// texture units 0 to 2.
// Make it, draw with it and destroy it with the window's GL context current. Without a font
// (one warning) text is left out; without a working shader (one error) nothing is drawn.
class UiRenderer final : public FrameDrawer {
 public:
  explicit UiRenderer(UiRendererOptions options = {});
  ~UiRenderer() override;
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Leaves blending on, depth test, culling and scissor off, depth writes on, and no program
  // or vertex array bound.
  void Draw(const World& world, int widthPx, int heightPx) override;

  bool hasFont() const { return atlas_ != nullptr; }
  bool ready() const { return program_.valid() && ownTextureProgram_.valid(); }

  struct FrameStats {
    std::size_t quads = 0;
    std::size_t drawCalls = 0;
    std::size_t texts = 0;
    std::size_t atlasUploadBytes = 0;
    double buildMicroseconds = 0;  // the draw list, on the CPU
  };
  const FrameStats& lastFrame() const { return stats_; }
  const UiDrawList& drawList() const { return *list_; }
  const GlyphAtlas* atlas() const { return atlas_.get(); }

 private:
  void UploadAtlas();
  unsigned TextureFor(const UiBatch& batch);
  void UploadLayers();
  void UploadLayer(int layer, const UiImages::Entry& entry);
  void EnsureBuffers(std::size_t quads);

  std::unique_ptr<Font> font_;
  std::unique_ptr<GlyphAtlas> atlas_;
  UiImages images_;
  std::unique_ptr<UiDrawList> list_;
  FrameStats stats_;

  bool depthTestWorld_ = true;
  ShaderProgram program_;            // the shared textures: images, glyphs, plain colour
  ShaderProgram ownTextureProgram_;  // an image in a texture of its own
  int viewportUniform_ = -1;
  int ownTextureViewportUniform_ = -1;
  unsigned vao_ = 0;
  unsigned vbo_ = 0;
  unsigned ebo_ = 0;
  std::size_t vboQuads_ = 0;
  std::size_t eboQuads_ = 0;
  unsigned white_ = 0;
  unsigned atlasTexture_ = 0;
  int atlasTextureSize_ = 0;
  unsigned layers_ = 0;  // the layered images
  int layerRoom_ = 0;
  int uploadedLayers_ = 0;
  std::vector<std::uint8_t> layerPixels_;
};

}  // namespace engine::gl
