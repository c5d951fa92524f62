#include "engine/gl/ui/UiRenderer.h"

#include <epoxy/gl.h>

#include <chrono>
#include <vector>

#include "engine/assets/AssetDatabase.h"
#include "engine/core/World.h"
#include "engine/gl/ui/SystemFonts.h"
#include "engine/platform/Log.h"
#include "engine/text/Font.h"
#include "engine/text/GlyphAtlas.h"

namespace engine::gl {

namespace {

constexpr std::string_view VERTEX_SHADER = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in float a_softness;
layout(location = 4) in float a_depth;
layout(location = 5) in float a_source;
uniform vec2 u_viewport;
out vec2 v_uv;
out vec4 v_color;
out float v_softness;
flat out float v_source;
void main() {
  v_uv = a_uv;
  v_color = a_color;
  v_softness = a_softness;
  v_source = a_source;
  gl_Position = vec4(a_position / u_viewport * 2.0 - 1.0, a_depth, 1.0);
}
)";

// What a quad of the shared batches samples follows its source (UiSource): a layer of the
// images, plain white or the glyph atlas (coverage in alpha). A soft quad (a text shadow)
// averages a 5 x 5 grid of the coverage spread over its softness, weighted like a Gaussian;
// the glyph atlas keeps an empty margin around each glyph for it. Without mipmaps every
// sample is of level 0, which also keeps the branches free of derivatives.
//
// A software renderer runs both sides of every branch for every pixel, and the body of a loop
// at least once: only further rounds are left out once none of a block's pixels is still in
// the loop. So each pixel pays one image sample and one round of the glyph loop, whatever it
// shows: sharp text takes its one sample in that round (the grid's middle, weight 1), and only
// blocks with a shadow in them go round the other 8 times. One flat loop costs less than a
// loop of rows around a loop of columns.
constexpr std::string_view FRAGMENT_SHADER = R"(
uniform highp sampler2D u_glyphs;
uniform highp sampler2DArray u_images;
in vec2 v_uv;
in vec4 v_color;
in float v_softness;
flat in float v_source;
out vec4 o_color;
void main() {
  vec4 image = textureLod(u_images, vec3(v_uv, max(v_source, 0.0)), 0.0);
  // The grid's weights are a Gaussian's, exp(-(x * x + y * y) / 2), one axis times the other.
  // Along an axis the two outer samples of each side are taken as one, where linear
  // filtering weighs them about as the Gaussian would (0.607 at 1 step, 0.135 at 2): 3 x 3
  // samples for the 5 x 5 grid.
  const float SIDE_WEIGHT = exp(-0.5) + exp(-2.0);
  const float SIDE_OFFSET = (exp(-0.5) + 2.0 * exp(-2.0)) / SIDE_WEIGHT;
  vec2 step = v_softness * 0.5 / vec2(textureSize(u_glyphs, 0)) * SIDE_OFFSET;
  // One loop over the samples, the middle first: sharp text stops after it.
  int samples = v_softness > 0.0 ? 9 : 1;
  float sum = 0.0;
  float weights = 0.0;
  for (int i = 0; i < samples; ++i) {
    int cell = i == 0 ? 4 : i <= 4 ? i - 1 : i;  // of the 3 x 3 grid, row by row
    int x = cell % 3 - 1;
    int y = cell / 3 - 1;
    float w = (x == 0 ? 1.0 : SIDE_WEIGHT) * (y == 0 ? 1.0 : SIDE_WEIGHT);
    sum += w * textureLod(u_glyphs, v_uv + vec2(float(x), float(y)) * step, 0.0).a;
    weights += w;
  }
  vec4 glyph = vec4(1.0, 1.0, 1.0, sum / weights);
  vec4 texel = v_source > -0.5 ? image : v_source > -1.5 ? glyph : vec4(1.0);
  o_color = v_color * texel;
}
)";

// The batches of an image too large for a layer: its one texture, nothing else.
constexpr std::string_view OWN_TEXTURE_FRAGMENT_SHADER = R"(
uniform highp sampler2D u_texture;
in vec2 v_uv;
in vec4 v_color;
out vec4 o_color;
void main() {
  o_color = v_color * textureLod(u_texture, v_uv, 0.0);
}
)";

void Linear(GLenum target) {
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

UiRenderer::UiRenderer(UiRendererOptions options) : depthTestWorld_(options.depthTestWorldLabels) {
  std::string file = options.fontFile.empty() ? FindUiFontFile() : options.fontFile;
  if (file.empty()) {
    Log::Warning(
        "no UI font found (Comfortaa Bold from fonts-comfortaa, or DejaVu Sans Bold "
        "from fonts-dejavu-core): text is not drawn");
  } else if (!(font_ = Font::FromFile(file))) {
    Log::Warning("the UI font " + file + " cannot be read: text is not drawn");
  }
  if (font_) atlas_ = std::make_unique<GlyphAtlas>(*font_);
  list_ = std::make_unique<UiDrawList>(atlas_.get(), images_, options.textStyle);

  const GlslDialect dialect = CurrentDialect();
  const bool built =
      program_.Build("UI", "UI vertex", VERTEX_SHADER, "UI fragment", FRAGMENT_SHADER, dialect) &&
      ownTextureProgram_.Build("UI image", "UI vertex", VERTEX_SHADER, "UI image fragment",
                               OWN_TEXTURE_FRAGMENT_SHADER, dialect);
  if (!built) return;  // ready() stays false: nothing is drawn
  viewportUniform_ = program_.Uniform("u_viewport");
  ownTextureViewportUniform_ = ownTextureProgram_.Uniform("u_viewport");
  glUseProgram(program_.id());
  glUniform1i(program_.Uniform("u_glyphs"), 0);
  glUniform1i(program_.Uniform("u_images"), 1);
  glUseProgram(ownTextureProgram_.id());
  glUniform1i(ownTextureProgram_.Uniform("u_texture"), 2);
  glUseProgram(0);

  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ebo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
  const GLsizei stride = sizeof(UiVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(UiVertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(UiVertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<void*>(offsetof(UiVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(UiVertex, softness)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(UiVertex, depth)));
  glEnableVertexAttribArray(5);
  glVertexAttribPointer(5, 1, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(UiVertex, source)));
  glBindVertexArray(0);

  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  Linear(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, 0);
}

UiRenderer::~UiRenderer() {
  for (auto& [texture, entry] : images_.entries()) {
    if (entry.glTexture) glDeleteTextures(1, &entry.glTexture);
  }
  if (atlasTexture_) glDeleteTextures(1, &atlasTexture_);
  if (layers_) glDeleteTextures(1, &layers_);
  if (white_) glDeleteTextures(1, &white_);
  if (ebo_) glDeleteBuffers(1, &ebo_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
}

void UiRenderer::EnsureBuffers(std::size_t quads) {
  if (quads > eboQuads_) {
    std::size_t room = std::max<std::size_t>(256, eboQuads_);
    while (room < quads) room *= 2;
    std::vector<std::uint32_t> indices(room * 6);
    for (std::uint32_t q = 0; q < room; ++q) {
      const std::uint32_t v = q * 4;
      const std::uint32_t quad[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
      std::copy(quad, quad + 6, &indices[q * 6]);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ebo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    eboQuads_ = room;
  }
  if (quads > vboQuads_) {
    std::size_t room = std::max<std::size_t>(256, vboQuads_);
    while (room < quads) room *= 2;
    vboQuads_ = room;
  }
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  // A fresh store each frame lets the driver keep drawing from last frame's meanwhile.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboQuads_ * 4 * sizeof(UiVertex)), nullptr,
               GL_STREAM_DRAW);
}

void UiRenderer::UploadAtlas() {
  stats_.atlasUploadBytes = 0;
  if (!atlas_) return;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (!atlasTexture_ || atlasTextureSize_ != atlas_->width()) {
    if (!atlasTexture_) glGenTextures(1, &atlasTexture_);
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas_->width(), atlas_->height(), 0, GL_RED,
                 GL_UNSIGNED_BYTE, atlas_->pixels().data());
    Linear(GL_TEXTURE_2D);
    // Coverage in red reads as white with that alpha, so glyphs tint like any image.
    const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, swizzle[0]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, swizzle[1]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, swizzle[2]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, swizzle[3]);
    atlasTextureSize_ = atlas_->width();
    stats_.atlasUploadBytes = atlas_->pixels().size();
  } else if (const GlyphAtlas::Dirty& dirty = atlas_->dirty(); !dirty.empty()) {
    glBindTexture(GL_TEXTURE_2D, atlasTexture_);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, atlas_->width());
    glTexSubImage2D(
        GL_TEXTURE_2D, 0, dirty.x0, dirty.y0, dirty.x1 - dirty.x0, dirty.y1 - dirty.y0, GL_RED,
        GL_UNSIGNED_BYTE,
        atlas_->pixels().data() + static_cast<std::size_t>(dirty.y0) * atlas_->width() + dirty.x0);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    stats_.atlasUploadBytes = static_cast<std::size_t>(dirty.x1 - dirty.x0) * (dirty.y1 - dirty.y0);
  }
  atlas_->ClearDirty();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

unsigned UiRenderer::TextureFor(const UiBatch& batch) {
  if (!batch.texture) return white_;
  UiImages::Entry& entry = images_.Get(*batch.texture);
  if (entry.failed) return white_;
  if (!entry.glTexture) {
    glGenTextures(1, &entry.glTexture);
    glBindTexture(GL_TEXTURE_2D, entry.glTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, entry.info.width, entry.info.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, entry.pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    Linear(GL_TEXTURE_2D);
    std::vector<std::uint8_t>().swap(entry.pixels);
  }
  return entry.glTexture;
}

// Each image sits in the lower-left corner of its layer, its last column and row repeated to
// the layer's edges: sampling up to the image's edge then blends as clamping to it would.
void UiRenderer::UploadLayer(int layer, const UiImages::Entry& entry) {
  constexpr int SIZE = UiImages::LAYER_SIZE;
  const int width = entry.info.width;
  const int height = entry.info.height;
  if (width <= 0 || height <= 0 ||
      entry.pixels.size() < static_cast<std::size_t>(width) * height * 4) {
    return;
  }
  layerPixels_.resize(static_cast<std::size_t>(SIZE) * SIZE * 4);
  for (int y = 0; y < SIZE; ++y) {
    const int sy = std::min(y, height - 1);
    for (int x = 0; x < SIZE; ++x) {
      const int sx = std::min(x, width - 1);
      std::copy_n(&entry.pixels[(static_cast<std::size_t>(sy) * width + sx) * 4], 4,
                  &layerPixels_[(static_cast<std::size_t>(y) * SIZE + x) * 4]);
    }
  }
  glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, layer, SIZE, SIZE, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                  layerPixels_.data());
}

void UiRenderer::UploadLayers() {
  const std::vector<const UiImages::Entry*>& layers = images_.layers();
  const int count = static_cast<int>(layers.size());
  if (layers_ && count <= uploadedLayers_) return;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (!layers_ || count > layerRoom_) {
    // Room for twice as many: new images come in a few at a time, as screens first show.
    layerRoom_ = std::min(UiImages::MAX_LAYERS, std::max(8, 2 * count));
    if (!layers_) glGenTextures(1, &layers_);
    glBindTexture(GL_TEXTURE_2D_ARRAY, layers_);
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, UiImages::LAYER_SIZE, UiImages::LAYER_SIZE,
                 layerRoom_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    Linear(GL_TEXTURE_2D_ARRAY);
    uploadedLayers_ = 0;
  } else {
    glBindTexture(GL_TEXTURE_2D_ARRAY, layers_);
  }
  for (int layer = uploadedLayers_; layer < count; ++layer) UploadLayer(layer, *layers[layer]);
  uploadedLayers_ = count;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

void UiRenderer::Draw(const World& world, int widthPx, int heightPx) {
  stats_ = {};
  if (!ready() || widthPx <= 0 || heightPx <= 0) return;
  images_.SetAssetsFolderOnce(world.assets().root());
  const auto start = std::chrono::steady_clock::now();
  list_->Build(world, widthPx, heightPx);
  stats_.buildMicroseconds =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  stats_.quads = list_->quadCount();
  stats_.texts = list_->textCount();
  UploadAtlas();
  if (list_->batches().empty()) return;

  glViewport(0, 0, widthPx, heightPx);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(ownTextureProgram_.id());
  glUniform2f(ownTextureViewportUniform_, static_cast<float>(widthPx),
              static_cast<float>(heightPx));
  glUseProgram(program_.id());
  glUniform2f(viewportUniform_, static_cast<float>(widthPx), static_cast<float>(heightPx));
  glBindVertexArray(vao_);
  EnsureBuffers(list_->quadCount());
  glBufferSubData(GL_ARRAY_BUFFER, 0,
                  static_cast<GLsizeiptr>(list_->vertices().size() * sizeof(UiVertex)),
                  list_->vertices().data());
  UploadLayers();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlasTexture_ ? atlasTexture_ : white_);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D_ARRAY, layers_);
  glActiveTexture(GL_TEXTURE2);
  unsigned bound = 0;
  unsigned program = program_.id();
  const std::size_t worldBatches = list_->worldBatchCount();
  for (std::size_t i = 0; i < list_->batches().size(); ++i) {
    const UiBatch& batch = list_->batches()[i];
    // The labels of the world are hidden by the scene in front of them (its depth buffer is
    // still there), without writing depth themselves; the canvases cover everything.
    if (depthTestWorld_ && i == 0 && worldBatches > 0) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
      glDepthMask(GL_FALSE);
    }
    if (depthTestWorld_ && i == worldBatches && worldBatches > 0) {
      glDisable(GL_DEPTH_TEST);
      glDepthMask(GL_TRUE);
    }
    const unsigned texture = TextureFor(batch);
    // The shared textures' batches have the branchy program; an image of its own a plain one.
    const unsigned wanted = batch.texture ? ownTextureProgram_.id() : program_.id();
    if (wanted != program) {
      glUseProgram(wanted);
      program = wanted;
    }
    if (texture != bound) {
      glBindTexture(GL_TEXTURE_2D, texture);
      bound = texture;
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.quadCount * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(static_cast<std::uintptr_t>(batch.firstQuad) * 6 *
                                           sizeof(std::uint32_t)));
    ++stats_.drawCalls;
  }
  if (depthTestWorld_ && worldBatches == list_->batches().size()) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
  }
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(0);
  glUseProgram(0);
}

}  // namespace engine::gl
