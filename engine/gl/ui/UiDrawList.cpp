#include "engine/gl/ui/UiDrawList.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/text/GlyphAtlas.h"
#include "engine/text/SpriteSheet.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Shadow.h"
#include "engine/ui/TextLabel.h"

namespace engine::gl {

namespace {

std::uint32_t Pack(Color c) {
  const auto byte = [](float v) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
  };
  return byte(c.r) | (byte(c.g) << 8) | (byte(c.b) << 16) | (byte(c.a) << 24);
}

float Luminance(Color c) {
  return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

Vector2 Flat(Vector3 v) {
  return {v.x, v.y};
}

// Under an overlay canvas that draws it (the nearest canvas above decides).
bool OnOverlayCanvas(const Transform& transform) {
  for (const Transform* up = &transform; up; up = up->parent()) {
    if (const Canvas* canvas = up->gameObject().GetComponent<Canvas>()) {
      if (canvas->renderMode == CanvasRenderMode::ScreenSpaceOverlay) return true;
    }
  }
  return false;
}

}  // namespace

UiDrawList::Projection::Projection(const Camera& camera, float width, float height)
    : view(camera.worldToCameraMatrix()),
      projection(camera.projectionMatrix()),
      width(width),
      height(height),
      nearPlane(camera.nearClipPlane) {}

// Camera::WorldToScreenPoint with the camera's matrices made once for the frame.
Vector3 UiDrawList::Projection::ToScreen(Vector3 worldPoint, float* ndcDepth) const {
  const Vector3 v = view.MultiplyPoint3x4(worldPoint);
  const Vector4 clip = projection * Vector4{v.x, v.y, v.z, 1.0f};
  const float w = clip.w != 0.0f ? clip.w : 1.0f;
  if (ndcDepth) *ndcDepth = clip.z / w;
  return {(clip.x / w + 1.0f) * 0.5f * width, (clip.y / w + 1.0f) * 0.5f * height, v.z};
}

struct UiDrawList::Frame {
  Vector2 corner[4];  // lower-left, upper-left, upper-right, lower-right
  // The point at fractions s (along the bottom edge) and t (up the left edge).
  Vector2 At(float s, float t) const {
    return corner[0] + (corner[3] - corner[0]) * s + (corner[1] - corner[0]) * t;
  }
  float width() const { return Magnitude(corner[3] - corner[0]); }
  float height() const { return Magnitude(corner[1] - corner[0]); }
};

UiDrawList::UiDrawList(GlyphAtlas* atlas, UiImageSource& images, UiTextStyle style)
    : atlas_(atlas), images_(images), style_(style) {}

void UiDrawList::Build(const World& world, int widthPx, int heightPx) {
  // A glyph made this frame may have grown or restarted the atlas, leaving the texture
  // coordinates taken before it wrong: the second pass finds every glyph in place.
  for (int pass = 0; pass < 2; ++pass) {
    const std::uint32_t generation = atlas_ ? atlas_->generation() : 0;
    BuildOnce(world, widthPx, heightPx);
    if (!atlas_ || atlas_->generation() == generation) return;
  }
}

void UiDrawList::BuildOnce(const World& world, int widthPx, int heightPx) {
  vertices_.clear();
  batches_.clear();
  texts_ = 0;
  worldTexts_ = 0;
  newBatch_ = false;
  worldBatches_ = 0;
  scale_ = {world.screen.width > 0
                ? static_cast<float>(widthPx) / static_cast<float>(world.screen.width)
                : 1.0f,
            world.screen.height > 0
                ? static_cast<float>(heightPx) / static_cast<float>(world.screen.height)
                : 1.0f};

  overlayLabels_.clear();
  canvases_.clear();
  for (const Canvas* canvas : world.Active<Canvas>().members()) {
    if (canvas->renderMode != CanvasRenderMode::ScreenSpaceOverlay || canvas->isNested()) continue;
    canvases_.push_back(canvas);
  }
  // Stable, by sorting order; an insertion sort allocates nothing.
  for (std::size_t i = 1; i < canvases_.size(); ++i) {
    const Canvas* item = canvases_[i];
    std::size_t j = i;
    for (; j > 0 && canvases_[j - 1]->sortingOrder > item->sortingOrder; --j) {
      canvases_[j] = canvases_[j - 1];
    }
    canvases_[j] = item;
  }
  for (const Canvas* canvas : canvases_) AddCanvas(*canvas);

  // The labels of the world go under the canvases: built after them (the labels the canvases
  // drew are known by then and skipped quickly), their batches then moved to the front.
  const std::size_t overlayBatches = batches_.size();
  const std::size_t overlayTexts = texts_;
  std::sort(overlayLabels_.begin(), overlayLabels_.end());
  newBatch_ = true;
  AddWorldLabels(world);
  worldTexts_ = texts_ - overlayTexts;
  worldBatches_ = batches_.size() - overlayBatches;
  std::rotate(batches_.begin(), batches_.begin() + static_cast<std::ptrdiff_t>(overlayBatches),
              batches_.end());
}

void UiDrawList::AddCanvas(const Canvas& canvas) {
  Walk(canvas.transform());
}

void UiDrawList::Walk(const Transform& transform) {
  const GameObject& object = transform.gameObject();
  if (!object.activeInHierarchy()) return;
  if (const Canvas* nested = object.GetComponent<Canvas>();
      nested && !nested->isActiveAndEnabled()) {
    return;
  }
  const Shadow* shadow = object.GetComponent<Shadow>();
  if (const Image* image = object.GetComponent<Image>(); image && image->isActiveAndEnabled()) {
    AddImage(*image, shadow, transform);
  }
  const TextLabel* label = object.GetComponent<TextLabel>();
  if (label) overlayLabels_.push_back(label);
  if (label && label->isActiveAndEnabled() && !label->text.empty()) {
    if (const RectTransform* rect = object.GetComponent<RectTransform>()) {
      Vector3 corners[4];
      rect->GetWorldCorners(corners);
      float x0 = corners[0].x;
      float x1 = corners[0].x;
      float y0 = corners[0].y;
      float y1 = corners[0].y;
      for (const Vector3& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
      }
      const Rect box{x0 * scale_.x, y0 * scale_.y, (x1 - x0) * scale_.x, (y1 - y0) * scale_.y};
      const float pixelsPerUnit = std::abs(transform.lossyScale().y) * scale_.y;
      AddText(*label, shadow, box, pixelsPerUnit, true);
    }
  }
  for (const Transform* child : transform.children()) Walk(*child);
}

void UiDrawList::AddImage(const Image& image, const Shadow* shadow, const Transform& transform) {
  if (!(image.color.a > 0)) return;
  const RectTransform* rect = transform.gameObject().GetComponent<RectTransform>();
  if (!rect) return;
  Vector3 corners[4];
  rect->GetWorldCorners(corners);
  Frame frame;
  for (int i = 0; i < 4; ++i) frame.corner[i] = {corners[i].x * scale_.x, corners[i].y * scale_.y};
  if (shadow && shadow->effectColor.a > 0) {
    const Vector3 scale = transform.lossyScale();
    const Vector2 offset{shadow->effectDistance.x * std::abs(scale.x) * scale_.x,
                         shadow->effectDistance.y * std::abs(scale.y) * scale_.y};
    Frame moved = frame;
    for (Vector2& c : moved.corner) c = c + offset;
    Color tint = shadow->effectColor;
    tint.a *= image.color.a;
    DrawImage(image, moved, tint);
  }
  DrawImage(image, frame, image.color);
}

void UiDrawList::DrawImage(const Image& image, const Frame& frame, Color color) {
  const Texture* texture = image.sprite.get();
  UiImageInfo info;
  if (texture) info = images_.Info(*texture);
  const float amount = image.type == ImageType::Filled ? image.shownFillAmount() : 1.0f;
  if (!(amount > 0)) return;
  float s0 = 0, s1 = 1, t0 = 0, t1 = 1;
  if (image.type == ImageType::Filled) {
    switch (image.fillMethod) {
      case ImageFillMethod::Horizontal:
        if (image.fillOrigin == 1)
          s0 = 1 - amount;
        else
          s1 = amount;
        break;
      case ImageFillMethod::Vertical:
        if (image.fillOrigin == 1)
          t0 = 1 - amount;
        else
          t1 = amount;
        break;
      case ImageFillMethod::Radial360:
        if (amount < 1) {
          DrawRadial(frame, amount, image.fillOrigin, texture, color);
          return;
        }
        break;
    }
  }
  if (texture && info.shape) {
    DrawSliced(frame, s0, t0, s1, t1, texture, info, color);
    return;
  }
  const Vector2 p[4] = {frame.At(s0, t0), frame.At(s0, t1), frame.At(s1, t1), frame.At(s1, t0)};
  const Vector2 uv[4] = {{s0, t0}, {s0, t1}, {s1, t1}, {s1, t0}};
  Quad(p, uv, color, 0, texture, false);
}

// A shape keeps its rim: the image is cut into nine at half its shorter side, the corners drawn
// at the image's scale to the rectangle's shorter side (never past half the rectangle), the
// edges and the middle stretched between them. A filled shape shrinks whole, corners kept, so
// a bar fills as a rounded bar.
void UiDrawList::DrawSliced(const Frame& frame, float s0, float t0, float s1, float t1,
                            const Texture* texture, const UiImageInfo& info, Color color) {
  const float width = frame.width() * (s1 - s0);
  const float height = frame.height() * (t1 - t0);
  if (!(width > 0) || !(height > 0) || info.width <= 0 || info.height <= 0) return;
  const float border = static_cast<float>(std::min(info.width, info.height)) * 0.5f;
  const float fit = std::min(frame.width() / static_cast<float>(info.width),
                             frame.height() / static_cast<float>(info.height));
  const float corner = std::min({border * fit, width * 0.5f, height * 0.5f});
  const float cs = corner / frame.width();  // the corner as a share of the frame's sides
  const float ct = corner / frame.height();
  const float bu = border / static_cast<float>(info.width);
  const float bv = border / static_cast<float>(info.height);
  const float ss[4] = {s0, s0 + cs, s1 - cs, s1};
  const float ts[4] = {t0, t0 + ct, t1 - ct, t1};
  const float us[4] = {0, bu, 1 - bu, 1};
  const float vs[4] = {0, bv, 1 - bv, 1};
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column) {
      if (ss[column + 1] <= ss[column] || ts[row + 1] <= ts[row]) continue;
      const Vector2 p[4] = {frame.At(ss[column], ts[row]), frame.At(ss[column], ts[row + 1]),
                            frame.At(ss[column + 1], ts[row + 1]),
                            frame.At(ss[column + 1], ts[row])};
      const Vector2 uv[4] = {{us[column], vs[row]},
                             {us[column], vs[row + 1]},
                             {us[column + 1], vs[row + 1]},
                             {us[column + 1], vs[row]}};
      Quad(p, uv, color, 0, texture, false);
    }
  }
}

// Clockwise from the origin side's middle, as a fan of triangles from the centre (each a quad
// with its last corner at the centre again), split at the rectangle's corners.
void UiDrawList::DrawRadial(const Frame& frame, float amount, int origin, const Texture* texture,
                            Color color) {
  // Angles are in turns, clockwise from straight down; the corners sit at 1/8 + k/4.
  // Origins 0..3 are the bottom, right, top and left sides.
  constexpr float STARTS[4] = {0.0f, 0.75f, 0.5f, 0.25f};
  const float start = STARTS[std::clamp(origin, 0, 3)];
  const float end = start + amount;
  const auto edgePoint = [](float turns) {
    const float angle = turns * 2.0f * std::numbers::pi_v<float>;
    const float dx = -std::sin(angle);
    const float dy = -std::cos(angle);
    const float reach = 0.5f / std::max(std::abs(dx), std::abs(dy));
    return Vector2{0.5f + dx * reach, 0.5f + dy * reach};
  };
  const Vector2 centre{0.5f, 0.5f};
  // The first corner after the start, then every corner up to the end.
  int corner = static_cast<int>(std::floor((start - 0.125f) * 4.0f)) + 1;
  float from = start;
  while (from < end) {
    const float to = std::min(end, 0.125f + 0.25f * static_cast<float>(corner++));
    if (to <= from) continue;
    const Vector2 st[4] = {centre, edgePoint(from), edgePoint(to), centre};
    Vector2 p[4];
    for (int i = 0; i < 4; ++i) p[i] = frame.At(st[i].x, st[i].y);
    Quad(p, st, color, 0, texture, false);
    from = to;
  }
}

void UiDrawList::AddText(const TextLabel& label, const Shadow* shadow, Rect box,
                         float pixelsPerUnit, bool onCanvas) {
  if (!atlas_ || !(label.color.a > 0)) return;
  TextStyle style;
  style.fontSize = static_cast<float>(label.fontSize);
  style.color = label.color;
  style.alignment = label.alignment;
  style.richText = label.richText;
  style.pixelsPerUnit = pixelsPerUnit;
  const SpriteSheet* sheet = label.spriteSheet.get();
  textQuads_.clear();
  if (layout_.Layout(label.text, style, box, sheet, *atlas_, textQuads_) == 0) return;
  ++texts_;
  const Texture* sheetTexture = sheet ? sheet->texture.get() : nullptr;

  // The shadow: the label's own, or the soft one light text gets.
  Color shadowColor;
  Vector2 offset;
  float softness = 0;
  bool shadowed = false;
  const float shown = style.fontSize * pixelsPerUnit;
  if (shadow && shadow->effectColor.a > 0) {
    shadowed = true;
    shadowColor = shadow->effectColor;
    offset = {shadow->effectDistance.x * pixelsPerUnit, shadow->effectDistance.y * pixelsPerUnit};
    softness = style_.shadowSoftness * shown * 0.5f;
  } else if (style_.softShadows && onCanvas &&
             Luminance(label.color) >= style_.lightTextLuminance) {
    shadowed = true;
    shadowColor = style_.shadowColor;
    offset = {style_.shadowOffset.x * shown, style_.shadowOffset.y * shown};
    softness = style_.shadowSoftness * shown;
  }
  // Glyphs (shadows, then text) before sprites (shadows, then pictures): two batches a label,
  // and sprites never overlap the glyphs beside them.
  for (int pass = 0; pass < 4; ++pass) {
    const bool sprites = pass >= 2;
    const bool shadowPass = pass % 2 == 0;
    if (shadowPass && !shadowed) continue;
    if (sprites && !sheetTexture) break;
    for (const TextQuad& quad : textQuads_) {
      if (quad.sprite != sprites) continue;
      if (shadowPass) {
        Color tint = shadowColor;
        tint.a *= quad.color.a;
        Quad(quad, offset, tint, sprites ? 0 : std::min(softness, std::max(0.0f, quad.margin - 1)),
             sprites ? sheetTexture : nullptr, !sprites);
      } else {
        Quad(quad, {}, quad.color, 0, sprites ? sheetTexture : nullptr, !sprites);
      }
    }
  }
}

void UiDrawList::AddWorldLabels(const World& world) {
  worldLabels_.clear();
  const Camera* camera = Camera::main(world);
  if (!camera || !atlas_) return;
  const float width = static_cast<float>(world.screen.width);
  const float height = static_cast<float>(world.screen.height);
  const Projection projection(*camera, width, height);
  for (const TextLabel* label : world.Active<TextLabel>().members()) {
    if (label->text.empty()) continue;
    if (std::binary_search(overlayLabels_.begin(), overlayLabels_.end(), label)) continue;
    // Under a canvas that is not drawn (a hidden screen's label): not part of the world either.
    if (OnOverlayCanvas(label->transform())) continue;
    const Vector3 position = label->transform().position();
    const Vector3 point = projection.ToScreen(position);
    if (!(point.z > camera->nearClipPlane) || point.z > camera->farClipPlane) continue;
    // Pixels per font unit: the longer of the projections of the label's own axes (a label
    // lying on a key is foreshortened along one of them only), one font unit each.
    const Transform& t = label->transform();
    const float hundred = WORLD_UNITS_PER_FONT_UNIT * 100.0f;
    const Vector3 alongX = projection.ToScreen(t.TransformPoint({hundred, 0, 0}));
    const Vector3 alongY = projection.ToScreen(t.TransformPoint({0, hundred, 0}));
    const float pixelsPerUnit =
        std::max(Magnitude(Flat(alongX) - Flat(point)), Magnitude(Flat(alongY) - Flat(point))) /
        100.0f;
    // Text a few pixels tall is only a speck on the screen: far labels wait until they near.
    if (static_cast<float>(label->fontSize) * pixelsPerUnit < MIN_WORLD_TEXT_PIXELS) continue;
    const float reach = static_cast<float>(label->fontSize) * pixelsPerUnit * 4.0f;
    if (point.x < -reach || point.x > width + reach || point.y < -reach ||
        point.y > height + reach) {
      continue;
    }
    worldLabels_.push_back({label, Flat(point), point.z, pixelsPerUnit});
  }
  // Far ones first, so nearer labels cover them; an insertion sort allocates nothing.
  for (std::size_t i = 1; i < worldLabels_.size(); ++i) {
    const WorldLabel item = worldLabels_[i];
    std::size_t j = i;
    for (; j > 0 && worldLabels_[j - 1].depth < item.depth; --j)
      worldLabels_[j] = worldLabels_[j - 1];
    worldLabels_[j] = item;
  }
  // Each label is laid out about its own origin at the size it shows, then every corner is
  // taken back to the label's plane in the world and projected: the text lies where the
  // label is, turned and foreshortened with it.
  for (const WorldLabel& placed : worldLabels_) {
    const float pixelsPerUnit = placed.pixelsPerUnit * scale_.y;
    onLabel_ = {placed.label->transform().localToWorldMatrix(), &projection,
                WORLD_UNITS_PER_FONT_UNIT / pixelsPerUnit, true};
    const Shadow* shadow = placed.label->gameObject().GetComponent<Shadow>();
    AddText(*placed.label, shadow, Rect{}, pixelsPerUnit, false);
  }
  onLabel_ = {};
}

void UiDrawList::Quad(const Vector2 p[4], const Vector2 uv[4], Color color, float softness,
                      const Texture* texture, bool glyphs, const float* depth) {
  const std::uint32_t packed = Pack(color);
  if ((packed >> 24) == 0) return;
  float source = glyphs ? UI_SOURCE_GLYPHS : UI_SOURCE_WHITE;
  Vector2 uvScale{1, 1};
  const Texture* own = nullptr;
  if (!glyphs && texture) {
    const UiImageInfo info = images_.Info(*texture);
    if (info.layer >= 0) {
      source = static_cast<float>(info.layer);
      uvScale = {info.uScale, info.vScale};
    } else {
      source = UI_SOURCE_OWN_TEXTURE;
      own = texture;
    }
  }
  if (newBatch_ || batches_.empty() || batches_.back().texture != own) {
    batches_.push_back({own, static_cast<std::uint32_t>(quadCount()), 0});
    newBatch_ = false;
  }
  ++batches_.back().quadCount;
  for (int i = 0; i < 4; ++i) {
    vertices_.push_back({p[i].x, p[i].y, uv[i].x * uvScale.x, uv[i].y * uvScale.y, packed, softness,
                         depth ? depth[i] : 0, source});
  }
}

void UiDrawList::Quad(const TextQuad& quad, Vector2 offset, Color color, float softness,
                      const Texture* texture, bool glyphs) {
  Vector2 p[4] = {{quad.x0 + offset.x, quad.y0 + offset.y},
                  {quad.x0 + offset.x, quad.y1 + offset.y},
                  {quad.x1 + offset.x, quad.y1 + offset.y},
                  {quad.x1 + offset.x, quad.y0 + offset.y}};
  float depth[4] = {};
  if (onLabel_.active) {
    for (int i = 0; i < 4; ++i) {
      const Vector3 local{p[i].x * onLabel_.unitsPerPixel, p[i].y * onLabel_.unitsPerPixel, 0};
      const Vector3 screen =
          onLabel_.projection->ToScreen(onLabel_.toWorld.MultiplyPoint3x4(local), &depth[i]);
      // A corner behind the camera has no place on the screen.
      if (!(screen.z > onLabel_.projection->nearPlane)) return;
      p[i] = {screen.x * scale_.x, screen.y * scale_.y};
    }
  }
  const Vector2 uv[4] = {
      {quad.u0, quad.v0}, {quad.u0, quad.v1}, {quad.u1, quad.v1}, {quad.u1, quad.v0}};
  Quad(p, uv, color, softness, texture, glyphs, onLabel_.active ? depth : nullptr);
}

}  // namespace engine::gl
