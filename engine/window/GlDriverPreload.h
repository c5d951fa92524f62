#pragma once

// Loading the system's OpenGL driver is the longest single step of opening the window (Mesa's
// driver with its LLVM takes some 30 ms to map and relocate), and SDL only starts it once its
// video has started. A preload asks the X server's GLX for its extensions on a connection of
// its own and on a thread of its own, which loads the same driver into the process while SDL
// starts; when SDL then makes its context, the driver is already there.
//
// It does nothing on a display that is not X's, or when libX11 or libGL cannot be loaded: the
// window then loads the driver as it always would, and says why if it cannot.

#include <thread>

namespace engine {

class GlDriverPreload {
 public:
  GlDriverPreload();
  // Waits for the thread and closes its connection. Keep the preload until the window has its
  // context: the driver stays loaded for as long as a connection uses it.
  ~GlDriverPreload();
  GlDriverPreload(const GlDriverPreload&) = delete;
  GlDriverPreload& operator=(const GlDriverPreload&) = delete;

 private:
  void Load();

  void* display_ = nullptr;  // the preload's own X connection, once open
  int (*closeDisplay_)(void*) = nullptr;
  std::thread thread_;
};

}  // namespace engine
