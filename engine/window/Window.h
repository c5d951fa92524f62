#pragma once

// The game's window: an SDL window held upright, resizable, with an OpenGL 3.3 core context
// (4x multisampled where the driver offers it) and vsync. F11 toggles fullscreen, Escape and the
// window's close button quit; minimising or leaving the window hides the game (the social
// service's hide callback pauses it) and coming back shows it again.

#include <functional>
#include <memory>
#include <string>

#include "engine/window/WindowMath.h"

struct SDL_Window;

namespace engine {

class WindowInput;
struct SdlLibrary;

struct WindowOptions {
  int width = 540;
  int height = 960;
  std::string title = "Pianopath";
  // Work of the caller's that needs no window, done on the calling thread while the window
  // opens on a thread of its own (SDL's video start, the GL driver's loading and the context
  // take most of a start's time). The window's context is then the calling thread's, as
  // without it. Called once, whether or not the window then opens; not when there is no
  // display to open one on.
  std::function<void()> whileWindowOpens;
};

// SDL's video start connects to the session's D-Bus for its screensaver and input-method calls.
// Where no session bus is running, libdbus would fork a `dbus-launch` to start one, for a game
// that has no other use for it; and a child forked while another thread holds a lock (the
// allocator's, the loader's) can hang before it runs anything, as it does under
// AddressSanitizer, while the window opens beside the game's boot, the GL driver's preload
// and the font lookup. So when the environment names no bus and the usual socket
// ($XDG_RUNTIME_DIR/bus) is absent, this tells libdbus that there is none. Call it before
// those threads start: it may set an environment variable.
void LeaveNoSessionBusToStart();

class Window {
 public:
  // Null, with the reason in `error`, when there is no display to open a window on or no
  // OpenGL 3.3 core context to be had.
  static std::unique_ptr<Window> Open(const WindowOptions& options, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Handles every event that came since the last call; those for the player's input go to
  // `input` when there is one. False once the player asked to quit.
  bool PumpEvents(WindowInput* input);
  void Swap();

  int drawableWidth() const { return drawableWidth_; }
  int drawableHeight() const { return drawableHeight_; }
  bool multisampled() const { return multisampled_; }
  bool fullscreen() const { return fullscreen_; }
  void SetFullscreen(bool on);
  // Whether hiding the window pauses the game (on unless a run plays by itself, where a pause
  // would let its timeline run on without the game).
  void SetPauseWhenHidden(bool on) { pauseWhenHidden_ = on; }
  // For tests and tools that drive the window directly.
  SDL_Window* sdlWindow() const { return window_; }

 private:
  Window() = default;
  // Opens the window with its context current on the calling thread.
  static std::unique_ptr<Window> OpenHere(const WindowOptions& options, std::string& error);
  // A hidden window with an OpenGL 3.3 core context, multisampled or not; false with the
  // reason when the driver has none.
  bool TryContext(const WindowOptions& options, bool multisample, std::string& why);
  void CloseContext();
  void UpdateSizes(WindowInput* input);
  void GameShown(GameShownTracker::Event event);

  const SdlLibrary* sdl_ = nullptr;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // SDL_GLContext
  int drawableWidth_ = 0;
  int drawableHeight_ = 0;
  bool multisampled_ = false;
  bool fullscreen_ = false;
  int windowedWidth_ = 0;  // the window's size before it went fullscreen
  int windowedHeight_ = 0;
  bool pauseWhenHidden_ = true;
  GameShownTracker shown_;
};

}  // namespace engine
