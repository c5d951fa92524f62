/*
 * Checks the two helpers around writing a screenshot: reversing the order of pixel rows in place,
 * and finding out whether a path can be written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/window/Screenshot.h"
#include "support/TempDir.h"

namespace {

TEST(Screenshot, FlipRowsTurnsBottomUpRowsTopDown) {
  struct Case {
    int width, height, channels;
  };
  // Covers odd and even heights, a single row and several channel counts; with an odd height the
  // middle row must stay where it is.
  for (Case c : {Case{2, 3, 3}, Case{3, 4, 1}, Case{1, 1, 4}, Case{5, 2, 3}}) {
    std::vector<std::uint8_t> pixels(c.width * c.height * c.channels);
    // Each byte names its row, and its place in the row.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i);
    std::vector<std::uint8_t> flipped = pixels;
    engine::FlipRows(flipped, c.width, c.height, c.channels);
    // For 2 x 3 pixels of 3 channels the stride is 6, so the first flipped row must hold bytes 12
    // to 17. Bytes within a row keep their order.
    const int stride = c.width * c.channels;
    for (int row = 0; row < c.height; ++row) {
      for (int i = 0; i < stride; ++i) {
        ASSERT_EQ(flipped[row * stride + i], pixels[(c.height - 1 - row) * stride + i])
            << c.width << "x" << c.height << " row " << row;
      }
    }
  }
}

TEST(Screenshot, PathProblemsAreToldBeforeTheRun) {
  testsupport::TempDir dir;
  const std::filesystem::path folder = dir.Path();
  // The temporary stream closes at the end of the statement, so the file exists before any path is
  // checked.
  std::ofstream(folder / "old.png") << "x";
  std::filesystem::create_directory(folder / "sub");
  struct Case {
    std::filesystem::path path;
    bool fine;
  };
  const Case cases[] = {
      {folder / "shot.png", true},
      {folder / "old.png", true},  // replaced
      {folder / "missing" / "shot.png", false},
      {folder / "sub", false},  // a folder in the way
      {folder / "old.png" / "shot.png", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // An empty answer means that the path has no problem.
    EXPECT_EQ(engine::ScreenshotPathProblem(c.path).empty(), c.fine) << c.path;
  }
}

}  // namespace
