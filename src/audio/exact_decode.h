// Decodes a lossless file to the decoder's own integer samples, without any
// conversion on the way, for checking what an encoder wrote. The engine's
// streams deliver float at most, which cannot hold every 32-bit sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace sondrel::audio {

struct ExactDecodeResult {
  bool ok = false;
  std::string error;  // why not, when not ok
  int rate = 0;
  int channels = 0;
};

// Interleaved samples, each left-aligned in 32 bits (an 8-bit sample in the
// top byte, a 24-bit one in the top three).
using ExactSamples = std::function<void(const int32_t* samples, size_t count)>;

// Decodes the WAV, FLAC, Monkey's Audio or WavPack file at `path` from start
// to end, handing every block to `consume`. Fails on other files, on a decoder
// that gives float samples, and on the first damaged frame.
ExactDecodeResult decodeExactly(const std::string& path, const ExactSamples& consume);

}  // namespace sondrel::audio
