/*
 * Accepts only integer PCM, mono or stereo, at 8, 16 or 24 bits and 8000 to 192000 Hz, returning
 * it as a PcmFormat or throwing Failure with a message that names the allowed values.
 */
#include "pcm_format.h"

#include <string>

#include "common/failure.h"

namespace sondrel::mac {

namespace {
constexpr uint32_t kMinRate = 8000;
constexpr uint32_t kMaxRate = 192000;
}  // namespace

PcmFormat encodableFormat(const tools::WavFormat& declared) {
  using tools::Failure;
  if (declared.encoding != tools::kWavIntegerPcm)
    throw Failure("unsupported WAV sample format " + std::to_string(declared.encoding) +
                  ": only integer PCM can be encoded");
  const int bits = declared.bitsPerSample;
  const int channels = declared.channels;
  const uint32_t rate = declared.sampleRate;
  if (bits != 8 && bits != 16 && bits != 24)
    throw Failure("unsupported sample size of " + std::to_string(bits) + " bits: use 8, 16 or 24");
  if (channels != 1 && channels != 2)
    throw Failure("unsupported channel count " + std::to_string(channels) + ": use mono or stereo");
  // Both ends are inclusive, so 8000 and 192000 Hz pass while 7999 fails.
  if (rate < kMinRate || rate > kMaxRate)
    throw Failure("unsupported sample rate " + std::to_string(rate) + " Hz: use 8000 to 192000 Hz");
  // Checked last, so the message quotes a channel count and sample size already accepted above.
  if (!declared.blockAlignConsistent())
    throw Failure("the WAV block size (" + std::to_string(declared.blockAlign) + " bytes) does not match " +
                  std::to_string(channels) + " channels of " + std::to_string(bits) + " bits");
  // The fields follow PcmFormat's order: channels, bits, then rate.
  return {channels, bits, rate};
}

}  // namespace sondrel::mac
