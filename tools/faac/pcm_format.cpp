/*
 * Vets the format a WAV stream declares before any output file exists, returning it as a PcmFormat
 * or throwing Failure for the first check that fails: encoding, sample size, channels, sample
 * rate, then block size.
 */
#include "pcm_format.h"

#include <string>

#include "common/failure.h"

namespace sondrel::faac {

namespace {
constexpr int kMaxChannels = 8;
constexpr uint32_t kMaxRate = 1000000;
}  // namespace

PcmFormat encodableFormat(const tools::WavFormat& declared) {
  using tools::Failure;
  const bool isFloat = declared.encoding == tools::kWavFloat;
  if (declared.encoding != tools::kWavIntegerPcm && !isFloat)
    throw Failure("the WAV stream holds no plain PCM (format " + std::to_string(declared.encoding) + ")");
  const int bits = declared.bitsPerSample;
  // Float data passes only at 32 bits, while integer PCM passes at 8, 16, 24 or 32, so 24-bit
  // float is refused.
  if (isFloat ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32))
    throw Failure("the WAV stream's " + std::to_string(bits) + "-bit samples are not supported");
  if (declared.channels < 1 || declared.channels > kMaxChannels)
    throw Failure("the WAV stream's " + std::to_string(declared.channels) + " channels are not supported");
  if (declared.sampleRate == 0 || declared.sampleRate > kMaxRate)
    throw Failure("the WAV stream's sample rate " + std::to_string(declared.sampleRate) + " is not supported");
  if (!declared.blockAlignConsistent()) throw Failure("the WAV stream's block size does not match its format");
  // The rate fits in an int because it was capped at kMaxRate above.
  return {static_cast<int>(declared.sampleRate), declared.channels, bits, isFloat};
}

}  // namespace sondrel::faac
