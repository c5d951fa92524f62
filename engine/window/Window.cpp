#include "engine/window/Window.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string_view>
#include <thread>

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/platform/Log.h"
#include "engine/services/SocialSdk.h"
#include "engine/window/GlDriverPreload.h"
#include "engine/window/SdlLibrary.h"
#include "engine/window/WindowInput.h"

namespace engine {

namespace {

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

bool HasDisplay() {
  // A video driver named outright (offscreen, kmsdrm) needs neither.
  return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("SDL_VIDEODRIVER");
}

// Where neither X nor Wayland answers (DISPLAY names a server that is gone), SDL starts its
// video on a driver that draws off screen, and the game would run where nobody sees it. That
// counts as no display, unless SDL_VIDEODRIVER asked for such a driver.
bool DrawsWhereNobodySees(const SdlLibrary& sdl) {
  const char* driver = sdl.GetCurrentVideoDriver();
  if (!driver || Set("SDL_VIDEODRIVER")) return false;
  const std::string_view name = driver;
  return name == "offscreen" || name == "dummy";
}

void AskForContext(const SdlLibrary& sdl, bool multisample) {
  sdl.GL_ResetAttributes();
  sdl.GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  sdl.GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  sdl.GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  sdl.GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  sdl.GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  sdl.GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  sdl.GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  sdl.GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  sdl.GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  sdl.GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, multisample ? 1 : 0);
  sdl.GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, multisample ? 4 : 0);
}

}  // namespace

void LeaveNoSessionBusToStart() {
  if (Set("DBUS_SESSION_BUS_ADDRESS")) return;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    struct stat bus {};
    if (::stat((std::string(runtime) + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode)) {
      return;  // the user's bus, which libdbus finds by itself
    }
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
}

bool Window::TryContext(const WindowOptions& options, bool multisample, std::string& why) {
  AskForContext(*sdl_, multisample);
  window_ = sdl_->CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, options.width, options.height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE |
                                   SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (!window_) {
    why = sdl_->GetError();
    return false;
  }
  context_ = sdl_->GL_CreateContext(window_);
  if (context_ && epoxy_gl_version() >= 33) {
    int samples = 0;
    sdl_->GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples);
    multisampled_ = multisample && samples > 1;
    return true;
  }
  why = context_ ? "the driver offers OpenGL " + std::to_string(epoxy_gl_version() / 10) + "." +
                       std::to_string(epoxy_gl_version() % 10) + " only"
                 : std::string(sdl_->GetError());
  CloseContext();
  return false;
}

void Window::CloseContext() {
  if (context_) sdl_->GL_DeleteContext(context_);
  context_ = nullptr;
  if (window_) sdl_->DestroyWindow(window_);
  window_ = nullptr;
  multisampled_ = false;
}

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string& error) {
  if (!HasDisplay()) {
    error = "no display (DISPLAY and WAYLAND_DISPLAY are unset)";
    return nullptr;
  }
  LeaveNoSessionBusToStart();
  if (!options.whileWindowOpens) return OpenHere(options, error);
  std::unique_ptr<Window> window;
  std::string why;
  std::thread opener([&] {
    window = OpenHere(options, why);
    // A context is current on one thread at a time: let go of it for the caller's.
    if (window) window->sdl_->GL_MakeCurrent(window->window_, nullptr);
  });
  options.whileWindowOpens();
  opener.join();
  if (!window) {
    error = why;
    return nullptr;
  }
  if (window->sdl_->GL_MakeCurrent(window->window_, window->context_) != 0) {
    error = std::string("the window's OpenGL context could not be made current: ") +
            window->sdl_->GetError();
    return nullptr;
  }
  window->sdl_->GL_SetSwapInterval(1);  // a setting of the current context
  return window;
}

std::unique_ptr<Window> Window::OpenHere(const WindowOptions& options, std::string& error) {
  const SdlLibrary* sdl = SdlLibrary::Load(error);
  if (!sdl) return nullptr;
  // The driver loads while SDL's video starts (it holds the loader's lock, so not while SDL
  // itself loads), and is ready when the context is made.
  GlDriverPreload preload;
  if (sdl->InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display: ") + sdl->GetError();
    return nullptr;
  }
  if (DrawsWhereNobodySees(*sdl)) {
    sdl->QuitSubSystem(SDL_INIT_VIDEO);
    const char* display = std::getenv("DISPLAY");
    error = std::string("no display: nothing answers at ") +
            (display && *display ? "DISPLAY=" + std::string(display) : "WAYLAND_DISPLAY");
    return nullptr;
  }
  // A press counts once: SDL makes no touches from the mouse, and the input leaves out the
  // mouse events it makes from touches.
  sdl->SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  std::unique_ptr<Window> window(new Window());
  window->sdl_ = sdl;
  std::string why;
  // A plain context first, in a hidden window: a renderer that draws on the CPU keeps it, as
  // multisampling there costs every pixel four times over (and a second context as long again
  // to start). A GPU gets a 4x multisampled one in its place where the driver offers it.
  const bool plain = window->TryContext(options, false, why);
  const bool software =
      plain && IsSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  if (plain && !software) {
    window->CloseContext();
    std::string unused;
    if (!window->TryContext(options, true, unused)) window->TryContext(options, false, why);
  }
  if (window->window_) sdl->ShowWindow(window->window_);
  if (!window->context_) {
    error = "no OpenGL 3.3 core context: " + why;
    return nullptr;  // the destructor closes the video subsystem
  }
  sdl->GL_SetSwapInterval(1);
  if (window->multisampled_) glEnable(GL_MULTISAMPLE);
  window->UpdateSizes(nullptr);
  Log::Info("window: " + std::to_string(window->drawableWidth_) + "x" +
            std::to_string(window->drawableHeight_) + " pixels, OpenGL " +
            reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " +
            reinterpret_cast<const char*>(glGetString(GL_RENDERER)) +
            (window->multisampled_ ? ", 4x multisampling" : ", no multisampling"));
  return window;
}

Window::~Window() {
  if (context_) sdl_->GL_DeleteContext(context_);
  if (window_) sdl_->DestroyWindow(window_);
  sdl_->QuitSubSystem(SDL_INIT_VIDEO);
}

void Window::UpdateSizes(WindowInput* input) {
  int width = 0, height = 0;
  sdl_->GetWindowSize(window_, &width, &height);
  sdl_->GL_GetDrawableSize(window_, &drawableWidth_, &drawableHeight_);
  if (input) input->SetSizes(width, height, drawableWidth_, drawableHeight_);
}

void Window::SetFullscreen(bool on) {
  if (on == fullscreen_) return;
  if (on) sdl_->GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
  if (sdl_->SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  fullscreen_ = on;
  // Back to the size it had: without a window manager nothing else would restore it.
  if (!on && windowedWidth_ > 0) sdl_->SetWindowSize(window_, windowedWidth_, windowedHeight_);
}

void Window::GameShown(GameShownTracker::Event event) {
  std::optional<bool> shown = shown_.Apply(event);
  // The social service's hide callback is what pauses the game (and resumes it).
  if (shown && pauseWhenHidden_) SocialSdk::SimulateOverlay(*shown);
}

bool Window::PumpEvents(WindowInput* input) {
  bool quit = false;
  SDL_Event event;
  while (sdl_->PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        quit = true;
        break;
      case SDL_KEYDOWN:
        if (event.key.keysym.sym == SDLK_ESCAPE) quit = true;
        if (event.key.keysym.sym == SDLK_F11 && !event.key.repeat) SetFullscreen(!fullscreen_);
        break;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            quit = true;
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            UpdateSizes(input);
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            GameShown(GameShownTracker::Event::Minimized);
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            GameShown(GameShownTracker::Event::FocusLost);
            break;
          case SDL_WINDOWEVENT_RESTORED:
            GameShown(GameShownTracker::Event::Restored);
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            GameShown(GameShownTracker::Event::FocusGained);
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
    if (input) input->Handle(event);
  }
  // A size set before the first event (or by the window manager at once) is taken up too.
  UpdateSizes(input);
  return !quit;
}

void Window::Swap() {
  sdl_->GL_SwapWindow(window_);
}

}  // namespace engine
