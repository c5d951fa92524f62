#include "engine/window/SdlLibrary.h"

#include <dlfcn.h>

namespace engine {

namespace {

template <class F>
bool Resolve(void* library, const char* name, F& function, std::string& error) {
  function = reinterpret_cast<F>(::dlsym(library, name));
  if (!function) error = std::string("libSDL2 has no ") + name;
  return function != nullptr;
}

}  // namespace

const SdlLibrary* SdlLibrary::Load(std::string& error) {
  static SdlLibrary sdl;
  static std::string failure;
  static const bool loaded = [] {
    void* library = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
    if (!library) {
      const char* why = ::dlerror();
      failure = std::string("SDL2 could not be loaded: ") + (why ? why : "libSDL2-2.0.so.0");
      return false;
    }
    return Resolve(library, "SDL_InitSubSystem", sdl.InitSubSystem, failure) &&
           Resolve(library, "SDL_QuitSubSystem", sdl.QuitSubSystem, failure) &&
           Resolve(library, "SDL_GetError", sdl.GetError, failure) &&
           Resolve(library, "SDL_SetHint", sdl.SetHint, failure) &&
           Resolve(library, "SDL_GL_ResetAttributes", sdl.GL_ResetAttributes, failure) &&
           Resolve(library, "SDL_GL_SetAttribute", sdl.GL_SetAttribute, failure) &&
           Resolve(library, "SDL_GL_GetAttribute", sdl.GL_GetAttribute, failure) &&
           Resolve(library, "SDL_GL_CreateContext", sdl.GL_CreateContext, failure) &&
           Resolve(library, "SDL_GL_DeleteContext", sdl.GL_DeleteContext, failure) &&
           Resolve(library, "SDL_GL_SetSwapInterval", sdl.GL_SetSwapInterval, failure) &&
           Resolve(library, "SDL_GL_GetDrawableSize", sdl.GL_GetDrawableSize, failure) &&
           Resolve(library, "SDL_GL_SwapWindow", sdl.GL_SwapWindow, failure) &&
           Resolve(library, "SDL_CreateWindow", sdl.CreateWindow, failure) &&
           Resolve(library, "SDL_DestroyWindow", sdl.DestroyWindow, failure) &&
           Resolve(library, "SDL_GetWindowSize", sdl.GetWindowSize, failure) &&
           Resolve(library, "SDL_SetWindowSize", sdl.SetWindowSize, failure) &&
           Resolve(library, "SDL_SetWindowFullscreen", sdl.SetWindowFullscreen, failure) &&
           Resolve(library, "SDL_PollEvent", sdl.PollEvent, failure);
  }();
  if (!loaded) error = failure;
  return loaded ? &sdl : nullptr;
}

}  // namespace engine
