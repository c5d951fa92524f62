/*
 * Reads the back buffer into packed RGB rows, reverses their order and writes them as a PNG.
 * SaveBackBufferPng needs a current GL context and has to run before the buffers are swapped,
 * because the back buffer's contents are undefined afterwards. It asks ScreenshotPathProblem for a
 * reason only once a write has failed; an empty string there means no obstacle was found.
 */
#include "engine/window/Screenshot.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <epoxy/gl.h>
#include <unistd.h>

// A private copy of the PNG writer: no library to load at start-up, and no symbol that another
// part of the program's own copy of stb could clash with.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace engine {

std::string ScreenshotPathProblem(const std::filesystem::path& path) {
  std::error_code code;
  if (path.empty()) return "no file named";
  if (std::filesystem::is_directory(path, code)) return "it is a folder";
  // A bare name such as shot.png has no parent path, so the current directory is checked.
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  if (!std::filesystem::is_directory(folder, code)) return "no folder " + folder.string();
  if (::access(folder.c_str(), W_OK) != 0) {
    return "cannot write into " + folder.string() + ": " + std::strerror(errno);
  }
  if (std::filesystem::exists(path, code) && ::access(path.c_str(), W_OK) != 0) {
    return std::string("cannot replace it: ") + std::strerror(errno);
  }
  return {};
}

void FlipRows(std::vector<std::uint8_t>& pixels, int width, int height, int channels) {
  const std::size_t stride = static_cast<std::size_t>(width) * channels;
  // A buffer too short for the stated size is left unchanged.
  if (pixels.size() < stride * height) return;
  // With height 5, rows 0 and 4 swap, then 1 and 3; row 2 stays.
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(pixels.begin() + top * stride, pixels.begin() + (top + 1) * stride,
                     pixels.begin() + bottom * stride);
  }
}

bool SaveBackBufferPng(const std::filesystem::path& path, int width, int height,
                       std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "the window has no size to capture";
    return false;
  }
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
  glReadBuffer(GL_BACK);
  // At width 5 a row is 15 bytes; the default alignment of 4 would start each row 16 bytes after
  // the last and overrun the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  // GL delivers the bottom row first, while the PNG writer expects the top one.
  FlipRows(pixels, width, height, 3);
  if (!stbi_write_png(path.c_str(), width, height, 3, pixels.data(), width * 3)) {
    std::string problem = ScreenshotPathProblem(path);
    error = "could not write " + path.string() + (problem.empty() ? "" : ": " + problem);
    return false;
  }
  return true;
}

}  // namespace engine
