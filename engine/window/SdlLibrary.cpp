/*
 * Opens SDL2 at run time and fills one process-wide table of function pointers, through which the
 * window code makes its SDL calls. The first Load does the work in a static initialiser; later
 * calls reuse its outcome, success or failure alike.
 */
#include "engine/window/SdlLibrary.h"

#include "engine/platform/SharedLibrary.h"

namespace engine {

const SdlLibrary* SdlLibrary::Load(std::string& error) {
  static SdlLibrary sdl;
  static std::string failure;
  // Runs once, and a thread that calls Load meanwhile waits for it; Window::Open may do so from a
  // thread of its own.
  static const bool loaded = [] {
    constexpr const char* kName = "libSDL2-2.0.so.0";
    void* library = shared_library::Open(kName, failure, true);
    if (!library) return false;
    auto Resolve = [library, kName](const char* name, auto& function, std::string& error) {
      return shared_library::Resolve(library, kName, name, function, error);
    };
    // The chain stops at the first name that does not resolve, so no later lookup touches the
    // reason. A field added to SdlLibrary needs its line here, or it stays null and calling it
    // crashes.
    return Resolve("SDL_InitSubSystem", sdl.InitSubSystem, failure) &&
           Resolve("SDL_QuitSubSystem", sdl.QuitSubSystem, failure) &&
           Resolve("SDL_GetError", sdl.GetError, failure) &&
           Resolve("SDL_SetHint", sdl.SetHint, failure) &&
           Resolve("SDL_GetCurrentVideoDriver", sdl.GetCurrentVideoDriver, failure) &&
           Resolve("SDL_GL_ResetAttributes", sdl.GL_ResetAttributes, failure) &&
           Resolve("SDL_GL_SetAttribute", sdl.GL_SetAttribute, failure) &&
           Resolve("SDL_GL_GetAttribute", sdl.GL_GetAttribute, failure) &&
           Resolve("SDL_GL_CreateContext", sdl.GL_CreateContext, failure) &&
           Resolve("SDL_GL_DeleteContext", sdl.GL_DeleteContext, failure) &&
           Resolve("SDL_GL_MakeCurrent", sdl.GL_MakeCurrent, failure) &&
           Resolve("SDL_GL_SetSwapInterval", sdl.GL_SetSwapInterval, failure) &&
           Resolve("SDL_GL_GetDrawableSize", sdl.GL_GetDrawableSize, failure) &&
           Resolve("SDL_GL_SwapWindow", sdl.GL_SwapWindow, failure) &&
           Resolve("SDL_CreateWindow", sdl.CreateWindow, failure) &&
           Resolve("SDL_DestroyWindow", sdl.DestroyWindow, failure) &&
           Resolve("SDL_ShowWindow", sdl.ShowWindow, failure) &&
           Resolve("SDL_GetWindowSize", sdl.GetWindowSize, failure) &&
           Resolve("SDL_SetWindowSize", sdl.SetWindowSize, failure) &&
           Resolve("SDL_SetWindowFullscreen", sdl.SetWindowFullscreen, failure) &&
           Resolve("SDL_PollEvent", sdl.PollEvent, failure);
  }();
  // A failed load is not tried again: later calls get the same reason.
  if (!loaded) error = failure;
  return loaded ? &sdl : nullptr;
}

}  // namespace engine
