/*
 * Binds SDL and FluidSynth at run time by filling a struct of function pointers for each library.
 * Each Load opens its library by name, looks up one symbol after another and gives callers a
 * pointer to a single shared struct, or null with a reason. The outcome of the first call is kept
 * for the life of the process, whether good or bad, so later calls cost only a check. Callers have
 * to test for null before they use a function pointer.
 */
#include "engine/audio/AudioLibraries.h"

#include "engine/platform/SharedLibrary.h"

namespace engine::audio {

using shared_library::Open;
using shared_library::Resolve;

// Both the sound device and the WAV decoder come through here, so recording to a file also loads
// SDL once it decodes a clip.
const SdlAudio* SdlAudio::Load(std::string& error) {
  static SdlAudio sdl;
  // Kept beside the result because the lookup runs only once: a later call that fails has no new
  // reason to report and copies this one.
  static std::string failure;
  // The initialiser of a function-local static runs once, and a second thread calling meanwhile
  // waits for it to end, so no caller sees a half-filled struct.
  static const bool loaded = [] {
    constexpr const char* kName = "libSDL2-2.0.so.0";
    void* l = Open(kName, failure);
    // The chain stops at the first symbol that is missing. The struct may then be partly filled,
    // which is why one failure makes the whole library count as absent.
    return l && Resolve(l, kName, "SDL_RWFromFile", sdl.RWFromFile, failure) &&
           Resolve(l, kName, "SDL_LoadWAV_RW", sdl.LoadWAV_RW, failure) &&
           Resolve(l, kName, "SDL_FreeWAV", sdl.FreeWAV, failure) &&
           Resolve(l, kName, "SDL_BuildAudioCVT", sdl.BuildAudioCVT, failure) &&
           Resolve(l, kName, "SDL_ConvertAudio", sdl.ConvertAudio, failure) &&
           Resolve(l, kName, "SDL_GetError", sdl.GetError, failure) &&
           Resolve(l, kName, "SDL_InitSubSystem", sdl.InitSubSystem, failure) &&
           Resolve(l, kName, "SDL_QuitSubSystem", sdl.QuitSubSystem, failure) &&
           Resolve(l, kName, "SDL_OpenAudioDevice", sdl.OpenAudioDevice, failure) &&
           Resolve(l, kName, "SDL_PauseAudioDevice", sdl.PauseAudioDevice, failure) &&
           Resolve(l, kName, "SDL_CloseAudioDevice", sdl.CloseAudioDevice, failure);
  }();
  // On success `error` is left as the caller passed it, so test the returned pointer and not the
  // string.
  if (!loaded) error = failure;
  return loaded ? &sdl : nullptr;
}

const FluidSynthLibrary* FluidSynthLibrary::Load(std::string& error) {
  static FluidSynthLibrary fs;
  static std::string failure;
  // Works as in SdlAudio::Load, with a result of its own: either library can be missing without
  // affecting the other.
  static const bool loaded = [] {
    constexpr const char* kName = "libfluidsynth.so.3";
    void* l = Open(kName, failure);
    return l && Resolve(l, kName, "fluid_set_log_function", fs.set_log_function, failure) &&
           Resolve(l, kName, "new_fluid_settings", fs.new_settings, failure) &&
           Resolve(l, kName, "delete_fluid_settings", fs.delete_settings, failure) &&
           Resolve(l, kName, "fluid_settings_setnum", fs.settings_setnum, failure) &&
           Resolve(l, kName, "fluid_settings_setint", fs.settings_setint, failure) &&
           Resolve(l, kName, "new_fluid_synth", fs.new_synth, failure) &&
           Resolve(l, kName, "delete_fluid_synth", fs.delete_synth, failure) &&
           Resolve(l, kName, "fluid_synth_sfload", fs.sfload, failure) &&
           Resolve(l, kName, "fluid_synth_program_change", fs.program_change, failure) &&
           Resolve(l, kName, "fluid_synth_noteon", fs.noteon, failure) &&
           Resolve(l, kName, "fluid_synth_noteoff", fs.noteoff, failure) &&
           Resolve(l, kName, "fluid_synth_all_notes_off", fs.all_notes_off, failure) &&
           Resolve(l, kName, "fluid_synth_write_float", fs.write_float, failure) &&
           Resolve(l, kName, "fluid_synth_get_voicelist", fs.get_voicelist, failure) &&
           Resolve(l, kName, "fluid_synth_get_gain", fs.get_gain, failure) &&
           Resolve(l, kName, "fluid_voice_is_on", fs.voice_is_on, failure) &&
           Resolve(l, kName, "fluid_voice_get_channel", fs.voice_get_channel, failure) &&
           Resolve(l, kName, "fluid_voice_get_key", fs.voice_get_key, failure) &&
           Resolve(l, kName, "fluid_voice_gen_incr", fs.voice_gen_incr, failure) &&
           Resolve(l, kName, "fluid_voice_update_param", fs.voice_update_param, failure);
  }();
  if (!loaded) error = failure;
  return loaded ? &fs : nullptr;
}

}  // namespace engine::audio
