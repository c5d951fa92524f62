#pragma once

#include <epoxy/gl.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Color.h"

struct SDL_Window;

namespace gltest {

// One GL 3.3 core context for the whole test process, on a hidden SDL window. Under Xvfb
// this is Mesa's software renderer. When there is no display or no such context, ok() is
// false and reason() says why: the GL tests then skip.
class GlContext {
 public:
  static GlContext& Shared();
  bool ok() const { return ok_; }
  const std::string& reason() const { return reason_; }
  std::string renderer() const;

  ~GlContext();

 private:
  GlContext();
  bool ok_ = false;
  std::string reason_;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
};

// RGBA8 pixels read back from a framebuffer, rows from the bottom (as GL gives them).
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  // x, y in pixels from the lower-left corner.
  engine::Color At(int x, int y) const;
  // Writes a PNG, top row first; false (with a message on stderr) when it cannot.
  bool WritePng(const std::filesystem::path& path) const;
};

// An offscreen framebuffer of a given size with depth, multisampled 4x like the window's, and
// resolved to plain pixels when read.
class OffscreenTarget {
 public:
  OffscreenTarget(int width, int height, int samples = 4);
  ~OffscreenTarget();
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;

  bool complete() const { return complete_; }
  void Bind() const;
  Image Read() const;
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_;
  bool complete_ = false;
  GLuint drawFramebuffer_ = 0, colorBuffer_ = 0, depthBuffer_ = 0;
  GLuint readFramebuffer_ = 0, readColor_ = 0;
};

// Where the tests write their pictures: $PIANOPATH_SHOTS, else shots/ in the working folder.
std::filesystem::path ShotsFolder();

}  // namespace gltest
