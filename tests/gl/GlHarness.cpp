/*
 * Gives the GL tests a context on a hidden window, a framebuffer to draw into and the drawn pixels
 * as an image. A test first asks the shared context whether it is ok, then binds a target, draws,
 * and reads the target back; the image can be sampled or saved. GL calls here go to whichever
 * context is current, so a target has to be made, used and destroyed while the shared context
 * exists.
 */
#include "GlHarness.h"

#include <SDL.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdio>
#include <cstdlib>

namespace gltest {

GlContext& GlContext::Shared() {
  static GlContext context;
  return context;
}

GlContext::GlContext() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    reason_ = std::string("no display for a GL context: ") + SDL_GetError();
    return;
  }
  // SDL reads these attributes when it creates the window and the context, so they have to be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  window_ = SDL_CreateWindow("pianopath gl tests", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                             64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!window_) {
    reason_ = std::string("no window for a GL context: ") + SDL_GetError();
    return;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    reason_ = std::string("no GL 3.3 core context: ") + SDL_GetError();
    return;
  }
  // epoxy gives the version as ten times the major plus the minor, so 3.3 is 33. It asks the
  // current context, which SDL_GL_CreateContext has just made current.
  if (epoxy_gl_version() < 33) {
    reason_ = "the GL context is older than 3.3";
    return;
  }
  ok_ = true;
}

// The context and SDL are left to the process exit: unloading the driver first would leave
// its own leftovers without names for the leak checker's suppressions (lsan.supp).
GlContext::~GlContext() = default;

std::string GlContext::renderer() const {
  if (!ok_) return "none";
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return name ? name : "unknown";
}

engine::Color Image::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return engine::Color::clear();
  // Four bytes a pixel, row after row: in an image 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1)
  // * 4 = 36.
  const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

bool Image::WritePng(const std::filesystem::path& path) const {
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  const int stride = width * 4;
  // PNG rows go from the top; ours from the bottom.
  const std::uint8_t* last = rgba.data() + static_cast<std::size_t>(height - 1) * stride;
  // The negative stride walks up from the last row: with 2 × 3 pixels the stride is 8, and the
  // rows are taken from bytes 16, 8 and 0.
  if (!stbi_write_png(path.c_str(), width, height, 4, last, -stride)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// Makes two framebuffers of one size: a multisampled one with depth to draw into, and a
// single-sampled one with colour alone for Read() to resolve into. With samples at 0 the first is
// single-sampled too.
OffscreenTarget::OffscreenTarget(int width, int height, int samples)
    : width_(width), height_(height) {
  glGenFramebuffers(1, &drawFramebuffer_);
  glGenRenderbuffers(1, &colorBuffer_);
  glGenRenderbuffers(1, &depthBuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer_);
  complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

  glGenFramebuffers(1, &readFramebuffer_);
  glGenRenderbuffers(1, &readColor_);
  glBindFramebuffer(GL_FRAMEBUFFER, readFramebuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, readColor_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, readColor_);
  // Checked again for the second framebuffer, so complete() vouches for both.
  complete_ = complete_ && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

OffscreenTarget::~OffscreenTarget() {
  glDeleteFramebuffers(1, &drawFramebuffer_);
  glDeleteFramebuffers(1, &readFramebuffer_);
  glDeleteRenderbuffers(1, &colorBuffer_);
  glDeleteRenderbuffers(1, &depthBuffer_);
  glDeleteRenderbuffers(1, &readColor_);
}

void OffscreenTarget::Bind() const {
  glBindFramebuffer(GL_FRAMEBUFFER, drawFramebuffer_);
}

Image OffscreenTarget::Read() const {
  // glReadPixels cannot read a multisampled framebuffer, so the blit first resolves the samples
  // into the plain one. Source and destination rectangles are equal because a multisampled blit
  // may not scale.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFramebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, readFramebuffer_);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
  Image image;
  image.width = width_;
  image.height = height_;
  image.rgba.resize(static_cast<std::size_t>(width_) * height_ * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  // Leaves the default framebuffer bound: call Bind() again before drawing more into this target.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return image;
}

std::filesystem::path ShotsFolder() {
  // An empty variable counts as unset.
  if (const char* folder = std::getenv("PIANOPATH_SHOTS"); folder && *folder) return folder;
  return "shots";
}

}  // namespace gltest
