// The sound device: SDL calls back on its audio thread for every block.
#include <SDL2/SDL.h>

#include "audio/output.h"

namespace sondrel::audio {
namespace {

SDL_AudioFormat sdlFormat(SampleFormat format) {
  switch (format) {
    case SampleFormat::U8: return AUDIO_U8;
    case SampleFormat::S16: return AUDIO_S16SYS;
    case SampleFormat::F32: return AUDIO_F32SYS;
  }
  return AUDIO_S16SYS;
}

class SdlOutput : public Output {
 public:
  explicit SdlOutput(OutputPull pull) : pull_(std::move(pull)) {}
  ~SdlOutput() override {
    // Closing waits for a running callback, so the pull is never called after.
    if (device_) SDL_CloseAudioDevice(device_);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool open(const DeviceLayout& layout) {
    // Each output holds its own reference to the subsystem: it may outlive
    // the engine's check of the device at start-up.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = layout.rate;
    want.format = sdlFormat(layout.format);
    want.channels = static_cast<Uint8>(layout.channels);
    want.samples = static_cast<Uint16>(layout.blockFrames);
    want.callback = &SdlOutput::callback;
    want.userdata = this;
    // No allowed changes: SDL converts our layout to the hardware's itself.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    return device_ != 0;
  }

  bool start() override {
    SDL_PauseAudioDevice(device_, 0);
    return SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_PLAYING;
  }
  void pause() override { SDL_PauseAudioDevice(device_, 1); }

 private:
  static void callback(void* self, Uint8* out, int bytes) {
    static_cast<SdlOutput*>(self)->pull_(out, static_cast<size_t>(bytes));
  }

  OutputPull pull_;
  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
};

}  // namespace

std::unique_ptr<Output> openSdlOutput(const DeviceLayout& layout, OutputPull pull) {
  if (layout.channels < 1 || layout.channels > 8 || layout.rate <= 0) return nullptr;
  auto output = std::make_unique<SdlOutput>(std::move(pull));
  if (!output->open(layout)) return nullptr;
  return output;
}

}  // namespace sondrel::audio
