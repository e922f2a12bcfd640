// Layout of the samples the effect processors receive: the layout of the
// stream they are attached to.
#pragma once

#include "audio/sample_format.h"
#include "audio/stream.h"

namespace sondrel::effects {

struct EffectFormat {
  int bits = 32;  // 8 (unsigned), 16 (signed), or 32 for float; others pass unchanged
  int rate = 44100;
  int channels = 2;

  static EffectFormat of(const audio::Stream& stream) {
    const int bits = stream.format() == audio::SampleFormat::F32 ? 32 : audio::formatBits(stream.format());
    return {bits, stream.rate(), stream.channels()};
  }
};

}  // namespace sondrel::effects
