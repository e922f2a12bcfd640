// The PCM the encoder takes from the WAV stream the converter pipes in.
#pragma once

#include <cstddef>

#include "common/wav_reader.h"

namespace sondrel::faac {

struct PcmFormat {
  int sampleRate = 0;
  int channels = 0;
  int bitsPerSample = 0;  // 8 (unsigned), 16, 24, 32 (signed), or 32 float
  bool isFloat = false;

  size_t bytesPerSample() const { return static_cast<size_t>(bitsPerSample) / 8; }
  size_t bytesPerFrame() const { return bytesPerSample() * static_cast<size_t>(channels); }
};

// The declared format when the encoder can take it; throws Failure otherwise.
PcmFormat encodableFormat(const tools::WavFormat& declared);

}  // namespace sondrel::faac
