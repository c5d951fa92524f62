#pragma once

// Libraries the game opens the first time it needs them (SDL, fontconfig, FluidSynth, ALSA),
// so that a headless start loads none of them. A library opened stays open to the exit.

#include <dlfcn.h>

#include <string>

namespace engine::shared_library {

// The library by its soname, or null with the reason in `error`. `global` makes its symbols
// visible to the libraries opened after it (SDL's own backends).
inline void* Open(const char* soname, std::string& error, bool global = false) {
  void* library = ::dlopen(soname, RTLD_NOW | (global ? RTLD_GLOBAL : RTLD_LOCAL));
  if (!library) {
    const char* why = ::dlerror();
    error = std::string(soname) + " could not be loaded: " + (why ? why : "no reason given");
  }
  return library;
}

// Looks `name` up in the library opened as `soname` into `function`; false with the reason in
// `error` when it has no such symbol.
template <class F>
bool Resolve(void* library, const char* soname, const char* name, F& function, std::string& error) {
  function = reinterpret_cast<F>(::dlsym(library, name));
  if (!function) error = std::string(soname) + " has no " + name;
  return function != nullptr;
}

}  // namespace engine::shared_library
