/*
 * Checks how UiImages sorts and serves UI pictures: which count as flat one-colour shapes, how
 * files and in-code pixels become RGBA bytes, and which layer an image lands in. Hand-made buffers
 * test the shape rule directly; the other cases pass engine::Texture objects to Get or Info,
 * setting the assets folder first when a file path is involved.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/gl/ui/UiImages.h"
#include "engine/render/Texture.h"

namespace {

using engine::gl::UiImages;

// An 8 x 8 picture: a disc of one colour in a see-through square, or variations of it.
std::vector<std::uint8_t> Disc(std::uint8_t red, bool secondColour = false, bool solid = false) {
  std::vector<std::uint8_t> rgba(8 * 8 * 4);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      std::uint8_t* p = &rgba[(y * 8 + x) * 4];
      // The centre lies between pixels, so columns and rows 0 and 7 are always outside: 3.5
      // squared is 12.25, over 12. That leaves a see-through border all round.
      const bool inside = solid || (x - 3.5) * (x - 3.5) + (y - 3.5) * (y - 3.5) < 12;
      // Columns 1 and 2 reach into the disc, so the second colour shows in opaque pixels, not just
      // in the rim.
      p[0] = (secondColour && x < 3) ? 0 : red;
      p[1] = p[2] = 255;
      p[3] = inside ? 255 : 0;
    }
  }
  return rgba;
}

TEST(UiImages, FlatShapesAreOneColourWithASeeThroughRim) {
  EXPECT_TRUE(UiImages::IsFlatShape(Disc(255), 8, 8));
  EXPECT_FALSE(UiImages::IsFlatShape(Disc(255, true), 8, 8)) << "a picture of two colours";
  EXPECT_FALSE(UiImages::IsFlatShape(Disc(255, false, true), 8, 8)) << "no rim to keep";
  // An empty buffer with a claimed 8 x 8 size must give false.
  EXPECT_FALSE(UiImages::IsFlatShape({}, 8, 8));
}

TEST(UiImages, ShippedPanelIsAShapeAndTheHandIsNot) {
  UiImages images;
  images.SetAssetsFolder(PIANOPATH_ASSETS_DIR);
  engine::Texture panel;
  panel.sourcePath = "textures/ui/panel.png";
  engine::Texture hand;
  hand.sourcePath = "textures/ui/hand.png";
  EXPECT_TRUE(images.Info(panel).shape);
  EXPECT_EQ(images.Info(panel).width, 128);
  EXPECT_FALSE(images.Info(hand).shape);
}

TEST(UiImages, MissingFileIsReportedAndDrawnWhite) {
  UiImages images;
  images.SetAssetsFolder(PIANOPATH_ASSETS_DIR);
  engine::Texture missing;
  missing.sourcePath = "textures/none.png";
  EXPECT_TRUE(images.Get(missing).failed);
  EXPECT_EQ(images.Info(missing).width, 0);
}

TEST(UiImages, PixelsMadeInCodeAreUsed) {
  UiImages images;
  engine::Texture swatch;
  swatch.width = 2;
  swatch.height = 1;
  swatch.pixels = {{1, 0, 0, 1}, {0, 0, 1, 0.5f}};
  const UiImages::Entry& entry = images.Get(swatch);
  ASSERT_EQ(entry.pixels.size(), 8u);
  EXPECT_EQ(entry.pixels[0], 255);
  // Byte 7 is the second pixel's alpha: 0.5 * 255 = 127.5, rounded up.
  EXPECT_EQ(entry.pixels[7], 128);
}

TEST(UiImages, SmallImagesGetLayersInTheOrderSeen) {
  UiImages images;
  images.SetAssetsFolder(PIANOPATH_ASSETS_DIR);
  engine::Texture panel;
  panel.sourcePath = "textures/ui/panel.png";  // 128 x 64
  engine::Texture big;
  big.width = 300;
  big.height = 10;
  big.pixels.assign(3000, engine::Color::white());
  engine::Texture icons;
  icons.sourcePath = "textures/ui/icons.png";  // 256 x 64: a layer's full width
  const engine::gl::UiImageInfo first = images.Info(panel);
  EXPECT_EQ(first.layer, 0);
  // The scales are the share of a 256 x 256 layer the image covers: 128 / 256 and 64 / 256.
  EXPECT_FLOAT_EQ(first.uScale, 0.5f);
  EXPECT_FLOAT_EQ(first.vScale, 0.25f);
  EXPECT_EQ(images.Info(big).layer, -1) << "wider than a layer: a texture of its own";
  // The oversized image used up no layer number, so this is 1 and not 2.
  EXPECT_EQ(images.Info(icons).layer, 1);
  EXPECT_EQ(images.Info(panel).layer, 0) << "kept";
  ASSERT_EQ(images.layers().size(), 2u);
  EXPECT_FALSE(images.layers()[0]->pixels.empty()) << "kept for filling a grown texture again";
}

}  // namespace
