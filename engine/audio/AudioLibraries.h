#pragma once

// SDL's sound functions and FluidSynth, loaded the first time a sound output that needs them
// opens. The game's executable does not link them, so that a headless run never loads them
// and the libraries they bring (audio servers, glib, X), which would take longer than the
// rest of a headless start-up.

#include <string>

#include <SDL.h>
#include <fluidsynth.h>

namespace engine::audio {

struct SdlAudio {
  decltype(&::SDL_RWFromFile) RWFromFile;
  decltype(&::SDL_LoadWAV_RW) LoadWAV_RW;
  decltype(&::SDL_FreeWAV) FreeWAV;
  decltype(&::SDL_BuildAudioCVT) BuildAudioCVT;
  decltype(&::SDL_ConvertAudio) ConvertAudio;
  decltype(&::SDL_GetError) GetError;
  decltype(&::SDL_InitSubSystem) InitSubSystem;
  decltype(&::SDL_QuitSubSystem) QuitSubSystem;
  decltype(&::SDL_OpenAudioDevice) OpenAudioDevice;
  decltype(&::SDL_PauseAudioDevice) PauseAudioDevice;
  decltype(&::SDL_CloseAudioDevice) CloseAudioDevice;

  // The loaded library (it stays loaded to the exit), or null with the reason in `error`.
  static const SdlAudio* Load(std::string& error);
};

struct FluidSynthLibrary {
  decltype(&::fluid_set_log_function) set_log_function;
  decltype(&::new_fluid_settings) new_settings;
  decltype(&::delete_fluid_settings) delete_settings;
  decltype(&::fluid_settings_setnum) settings_setnum;
  decltype(&::fluid_settings_setint) settings_setint;
  decltype(&::new_fluid_synth) new_synth;
  decltype(&::delete_fluid_synth) delete_synth;
  decltype(&::fluid_synth_sfload) sfload;
  decltype(&::fluid_synth_program_change) program_change;
  decltype(&::fluid_synth_noteon) noteon;
  decltype(&::fluid_synth_noteoff) noteoff;
  decltype(&::fluid_synth_all_notes_off) all_notes_off;
  decltype(&::fluid_synth_write_float) write_float;
  decltype(&::fluid_synth_get_voicelist) get_voicelist;
  decltype(&::fluid_synth_get_gain) get_gain;
  decltype(&::fluid_voice_is_on) voice_is_on;
  decltype(&::fluid_voice_get_channel) voice_get_channel;
  decltype(&::fluid_voice_get_key) voice_get_key;
  decltype(&::fluid_voice_gen_incr) voice_gen_incr;
  decltype(&::fluid_voice_update_param) voice_update_param;

  static const FluidSynthLibrary* Load(std::string& error);
};

}  // namespace engine::audio
