/*
 * Turns a texture into RGBA bytes and the facts the draw list needs, once per texture address.
 * Info goes through Get, whose first call for a texture loads it, tests its shape and may give it
 * a layer; later calls return the stored entry. Layer numbers are indices into layers_, so its
 * order must not change.
 */
#include "engine/gl/ui/UiImages.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/platform/Log.h"
#include "engine/render/Texture.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace engine::gl {

bool UiImages::IsFlatShape(std::span<const std::uint8_t> rgba, int width, int height) {
  if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4) {
    return false;
  }
  const auto pixel = [&](int x, int y) {
    return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  };
  const std::uint8_t* middle = pixel(width / 2, height / 2);
  if (middle[3] < 250) return false;
  bool seeThrough = false;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = pixel(x, y);
      // Faint pixels skip the colour test, as their colour hardly shows; without one of them the
      // image is no shape.
      if (p[3] < 64) {
        seeThrough = true;
        continue;
      }
      for (int c = 0; c < 3; ++c) {
        // With a middle red of 200, reds from 192 to 208 pass.
        if (std::abs(int(p[c]) - int(middle[c])) > 8) return false;
      }
    }
  }
  return seeThrough;
}

UiImageInfo UiImages::Info(const Texture& texture) {
  return Get(texture).info;
}

UiImages::Entry& UiImages::Get(const Texture& texture) {
  // The entry exists before anything is loaded, so a failed read is remembered too and not tried
  // again.
  auto [found, made] = entries_.try_emplace(&texture);
  Entry& entry = found->second;
  if (!made) return entry;
  if (!texture.pixels.empty() && texture.width > 0 && texture.height > 0 &&
      texture.pixels.size() >= static_cast<std::size_t>(texture.width) * texture.height) {
    entry.pixels.resize(static_cast<std::size_t>(texture.width) * texture.height * 4);
    for (std::size_t i = 0; i < entry.pixels.size() / 4; ++i) {
      const Color c = texture.pixels[i];
      const float channels[4] = {c.r, c.g, c.b, c.a};
      for (int k = 0; k < 4; ++k) {
        entry.pixels[i * 4 + k] =
            static_cast<std::uint8_t>(std::lround(std::clamp(channels[k], 0.0f, 1.0f) * 255));
      }
    }
    entry.info = {texture.width, texture.height, false};
  } else {
    const std::filesystem::path path = folder_ / texture.sourcePath;
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_set_flip_vertically_on_load(1);
    stbi_uc* data = texture.sourcePath.empty()
                        ? nullptr
                        : stbi_load(path.string().c_str(), &width, &height, &channels, 4);
    if (!data) {
      Log::Warning("UI image " + path.string() + " cannot be read (" +
                   (texture.sourcePath.empty() ? "no file named" : stbi_failure_reason()) +
                   "): drawn as plain white");
      // Returning here leaves the size at 0 x 0 and the layer at -1, so a failed image uses up no
      // layer.
      entry.failed = true;
      return entry;
    }
    entry.pixels.assign(data, data + static_cast<std::size_t>(width) * height * 4);
    stbi_image_free(data);
    entry.info = {width, height, false};
  }
  entry.info.shape = IsFlatShape(entry.pixels, entry.info.width, entry.info.height);
  // The layer number is the list's size before the push. A 64 x 128 image gets uScale 0.25 and
  // vScale 0.5; one that doesn't fit keeps layer -1.
  if (entry.info.width <= LAYER_SIZE && entry.info.height <= LAYER_SIZE &&
      static_cast<int>(layers_.size()) < MAX_LAYERS) {
    entry.info.layer = static_cast<int>(layers_.size());
    entry.info.uScale = static_cast<float>(entry.info.width) / LAYER_SIZE;
    entry.info.vScale = static_cast<float>(entry.info.height) / LAYER_SIZE;
    layers_.push_back(&entry);
  }
  return entry;
}

}  // namespace engine::gl
