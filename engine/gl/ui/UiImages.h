#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/gl/ui/UiDrawList.h"

namespace engine::gl {

// The UI's images read once each: PNG files under the assets folder through stb_image (or a
// texture's own pixels when it was made in code), rows from the bottom, RGBA bytes. The pixels
// are kept until the renderer has uploaded them. A file that cannot be read is reported once
// and drawn as plain white, like an image without a sprite.
//
// Images up to LAYER_SIZE on each side get a layer of the renderer's layered image texture, in
// the order they are first seen (so the whole UI samples a few textures and draws in one
// call); their pixels are kept, as a grown layered texture is filled again. Larger ones, and
// any past MAX_LAYERS, get a texture of their own.
class UiImages final : public UiImageSource {
 public:
  struct Entry {
    UiImageInfo info;
    std::vector<std::uint8_t> pixels;  // until uploaded
    unsigned glTexture = 0;
    bool failed = false;
  };

  static constexpr int LAYER_SIZE = 256;
  static constexpr int MAX_LAYERS = 64;

  void SetAssetsFolder(std::filesystem::path folder) { folder_ = std::move(folder); }
  // Without copying the path when it is the same (every frame).
  void SetAssetsFolderOnce(const std::filesystem::path& folder) {
    if (folder_ != folder) folder_ = folder;
  }
  UiImageInfo Info(const Texture& texture) override;
  // Read on first use.
  Entry& Get(const Texture& texture);
  std::unordered_map<const Texture*, Entry>& entries() { return entries_; }
  // The layered images, by layer.
  const std::vector<const Entry*>& layers() const { return layers_; }

  // A flat shape: every pixel that shows (alpha past a quarter) has one colour, the middle is
  // opaque, and some of the rim is see-through. Such an image is only a coloured outline.
  static bool IsFlatShape(std::span<const std::uint8_t> rgba, int width, int height);

 private:
  std::filesystem::path folder_;
  // Textures are assets, kept for the whole run, so their addresses are stable keys.
  std::unordered_map<const Texture*, Entry> entries_;
  std::vector<const Entry*> layers_;  // entries of a node-based map keep their addresses
};

}  // namespace engine::gl
