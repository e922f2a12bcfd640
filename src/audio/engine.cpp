/*
 * Gathers the audio libraries behind one object. The constructor silences FFmpeg logging and takes
 * the built-in sound font when it exists. initOutput probes SDL audio and records the outcome, and
 * openOutput chooses a real or silent output from that record. The open methods wrap a
 * format-specific source in a Stream of the requested sample format and return null when the
 * source will not open.
 */
#include "audio/engine.h"

#include <SDL2/SDL.h>
#include <fluidsynth.h>
#include <libopenmpt/libopenmpt.h>

#include <filesystem>

#include "audio/ffmpeg_source.h"
#include "audio/midi_source.h"
#include "audio/module_source.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libswresample/swresample.h>
}

namespace sondrel::audio {

Engine::Engine() {
  // Damaged and odd files are normal input for a converter; their complaints
  // are answered by the engine's results, not by text on the terminal.
  av_log_set_level(AV_LOG_QUIET);
  if (hasDefaultSoundFont()) soundFont_ = SONDREL_DEFAULT_SOUNDFONT;
}

Engine::~Engine() {
  if (sdlAudio_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string Engine::mismatchedLibrary() {
  struct Check {
    const char* name;
    unsigned loaded;
    unsigned built;
  };
  int fsMajor = 0, fsMinor = 0, fsMicro = 0;
  fluid_version(&fsMajor, &fsMinor, &fsMicro);
  // Each version call returns the loaded library's packed version, and the shift keeps only the
  // major part. For example, FFmpeg packs 61.3.100 as 61<<16 | 3<<8 | 100, and shifting right by
  // 16 gives 61. libopenmpt keeps its major in the top byte, and fluid_version reports its major
  // directly.
  const Check checks[] = {
      {"libavcodec", avcodec_version() >> 16, LIBAVCODEC_VERSION_MAJOR},
      {"libavformat", avformat_version() >> 16, LIBAVFORMAT_VERSION_MAJOR},
      {"libavutil", avutil_version() >> 16, LIBAVUTIL_VERSION_MAJOR},
      {"libswresample", swresample_version() >> 16, LIBSWRESAMPLE_VERSION_MAJOR},
      {"libopenmpt", openmpt_get_library_version() >> 24, OPENMPT_API_VERSION_MAJOR},
      {"libfluidsynth", static_cast<unsigned>(fsMajor), FLUIDSYNTH_VERSION_MAJOR},
  };
  // The checks run in table order, so when several libraries differ the first listed one is named.
  for (const auto& c : checks)
    if (c.loaded != c.built) return c.name;
  return {};
}

OutputState Engine::initOutput() {
  // If SDL_InitSubSystem fails, sdlAudio_ stays false and a later call probes again. Once the
  // subsystem has started, later calls return the stored state unchanged.
  if (sdlAudio_) return output_;
  // A desktop without any sound device still gets its converter: playback
  // then runs against a silent device.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return output_ = OutputState::Silent;
  sdlAudio_ = true;
  const char* driver = SDL_GetCurrentAudioDriver();
  // The 0 asks SDL for playback devices. A driver with no playback device counts as Silent, not
  // Failed.
  if (!driver || SDL_GetNumAudioDevices(0) == 0) return output_ = OutputState::Silent;
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 2048;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  // A device that is listed but refuses to open is Failed, which is kept apart from having no
  // device at all.
  if (!device) return output_ = OutputState::Failed;
  // Only a check: each playing stream opens the device in its own layout.
  SDL_CloseAudioDevice(device);
  return output_ = OutputState::Device;
}

std::unique_ptr<Output> Engine::openOutput(const DeviceLayout& layout, OutputPull pull) const {
  // output_ starts as Silent, so every output opened before initOutput is silent.
  if (output_ == OutputState::Device) return openSdlOutput(layout, std::move(pull));
  return openSilentOutput(layout, std::move(pull));
}

bool Engine::hasDefaultSoundFont() { return fluid_is_soundfont(SONDREL_DEFAULT_SOUNDFONT); }

bool Engine::loadSoundFont(const std::string& path) {
  // Both checks must pass, so a directory or a file that is not a sound font leaves soundFont_ as
  // it was.
  if (!std::filesystem::is_regular_file(path) || !fluid_is_soundfont(path.c_str())) return false;
  soundFont_ = path;
  return true;
}

std::unique_ptr<Stream> Engine::openFile(const std::string& path, SampleFormat format,
                                         const std::vector<AVCodecID>& codecs, std::string* refusal) const {
  auto source = FFmpegSource::open(path, codecs, refusal);
  if (!source) return nullptr;
  return std::make_unique<Stream>(std::move(source), format);
}

std::unique_ptr<Stream> Engine::openModule(const std::string& path, SampleFormat format) const {
  auto source = ModuleSource::open(path, defaultRate());
  if (!source) return nullptr;
  return std::make_unique<Stream>(std::move(source), format);
}

std::unique_ptr<Stream> Engine::openMidi(const std::string& path, int rate, SampleFormat format) const {
  // A rate of zero or below falls back to defaultRate(). For example, openMidi(path, 0, f) renders
  // at 44100 Hz with the sound font current at that moment.
  auto source = MidiSource::open(path, rate > 0 ? rate : defaultRate(), soundFont_);
  if (!source) return nullptr;
  return std::make_unique<Stream>(std::move(source), format);
}

}  // namespace sondrel::audio
