// Where played samples go. A player opens one output per stream with the
// stream's own layout; the output then pulls blocks from it on a thread of
// its own (the sound device's, or a pacing thread when there is no device),
// so whatever the pull does to a block (effects) is heard with that block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "audio/sample_format.h"

namespace sondrel::audio {

struct DeviceLayout {
  int rate = 44100;
  int channels = 2;
  SampleFormat format = SampleFormat::S16;
  // Frames per block the output asks for; small enough that a change made
  // while playing is heard within a few hundredths of a second.
  int blockFrames = 1024;
};

// Fills all of `bytes` (whole frames), silence where it has nothing to give.
// Runs on the output's thread.
using OutputPull = std::function<void(uint8_t* out, size_t bytes)>;

class Output {
 public:
  // Stops pulling: once the destructor returns, the pull is never called again.
  virtual ~Output() = default;
  // Starts (or resumes) pulling. False when the device refuses to start.
  virtual bool start() = 0;
  virtual void pause() = 0;
};

using OutputFactory = std::function<std::unique_ptr<Output>(const DeviceLayout& layout, OutputPull pull)>;

// The default sound device through SDL; null when it cannot be opened with
// that layout (SDL converts to what the hardware takes).
std::unique_ptr<Output> openSdlOutput(const DeviceLayout& layout, OutputPull pull);

// No device: pulls at real-time pace and drops the samples, so that a player
// without a sound device still moves and ends like one with.
std::unique_ptr<Output> openSilentOutput(const DeviceLayout& layout, OutputPull pull);

}  // namespace sondrel::audio
