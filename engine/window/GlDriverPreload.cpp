/*
 * Runs one background thread that opens its own X connection and queries GLX on it. The
 * constructor starts the thread, and the destructor joins it before reading display_ and
 * closeDisplay_, so the two pointers need no lock.
 */
#include "engine/window/GlDriverPreload.h"

#include <cstdlib>
#include <string>

#include "engine/platform/SharedLibrary.h"

namespace engine {

GlDriverPreload::GlDriverPreload() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return;  // GLX is X's: a Wayland window loads its driver through EGL
  thread_ = std::thread([this] { Load(); });
}

GlDriverPreload::~GlDriverPreload() {
  // Not joinable when the constructor returned without starting a thread.
  if (thread_.joinable()) thread_.join();
  if (display_ && closeDisplay_) closeDisplay_(display_);
}

void GlDriverPreload::Load() {
  std::string unused;  // a preload that cannot run leaves the reasons to the window
  void* x11 = shared_library::Open("libX11.so.6", unused);
  void* gl = x11 ? shared_library::Open("libGL.so.1", unused) : nullptr;
  if (!gl) return;
  void* (*openDisplay)(const char*) = nullptr;
  int (*defaultScreen)(void*) = nullptr;
  const char* (*queryExtensions)(void*, int) = nullptr;
  // closeDisplay_ is resolved before a connection is opened, so an open display_ can be closed by
  // the destructor.
  if (!shared_library::Resolve(x11, "libX11.so.6", "XOpenDisplay", openDisplay, unused) ||
      !shared_library::Resolve(x11, "libX11.so.6", "XDefaultScreen", defaultScreen, unused) ||
      !shared_library::Resolve(x11, "libX11.so.6", "XCloseDisplay", closeDisplay_, unused) ||
      !shared_library::Resolve(gl, "libGL.so.1", "glXQueryExtensionsString", queryExtensions,
                               unused)) {
    return;
  }
  display_ = openDisplay(nullptr);
  // The returned string is dropped: only the call's side effect is wanted.
  if (display_) queryExtensions(display_, defaultScreen(display_));
}

}  // namespace engine
