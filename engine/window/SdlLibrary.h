#pragma once

// SDL, loaded the first time a window is asked for. The game's executable does not link it, so
// that a headless run never loads SDL and the fifty-odd libraries it brings (audio servers, X,
// Wayland), which would take longer than the rest of a headless start-up.

#include <string>

#include <SDL.h>

namespace engine {

struct SdlLibrary {
  decltype(&::SDL_InitSubSystem) InitSubSystem;
  decltype(&::SDL_QuitSubSystem) QuitSubSystem;
  decltype(&::SDL_GetError) GetError;
  decltype(&::SDL_SetHint) SetHint;
  decltype(&::SDL_GetCurrentVideoDriver) GetCurrentVideoDriver;
  decltype(&::SDL_GL_ResetAttributes) GL_ResetAttributes;
  decltype(&::SDL_GL_SetAttribute) GL_SetAttribute;
  decltype(&::SDL_GL_GetAttribute) GL_GetAttribute;
  decltype(&::SDL_GL_CreateContext) GL_CreateContext;
  decltype(&::SDL_GL_DeleteContext) GL_DeleteContext;
  decltype(&::SDL_GL_MakeCurrent) GL_MakeCurrent;
  decltype(&::SDL_GL_SetSwapInterval) GL_SetSwapInterval;
  decltype(&::SDL_GL_GetDrawableSize) GL_GetDrawableSize;
  decltype(&::SDL_GL_SwapWindow) GL_SwapWindow;
  decltype(&::SDL_CreateWindow) CreateWindow;
  decltype(&::SDL_DestroyWindow) DestroyWindow;
  decltype(&::SDL_ShowWindow) ShowWindow;
  decltype(&::SDL_GetWindowSize) GetWindowSize;
  decltype(&::SDL_SetWindowSize) SetWindowSize;
  decltype(&::SDL_SetWindowFullscreen) SetWindowFullscreen;
  decltype(&::SDL_PollEvent) PollEvent;

  // The loaded library (it stays loaded to the exit), or null with the reason in `error`.
  static const SdlLibrary* Load(std::string& error);
};

}  // namespace engine
