// Reads the RIFF WAVE stream the converter pipes into our encoder programs,
// front to back without seeking, so files and pipes behave alike. Chunks it
// does not need are skipped. The header is often written before the length is
// known: a data size of 0 or 0xFFFFFFFF means the audio runs until the input
// ends, and a declared size the input does not reach ends it too. Memory use
// does not depend on anything the header says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace sondrel::tools {

constexpr uint16_t kWavIntegerPcm = 1;
constexpr uint16_t kWavFloat = 3;

// What the format chunk declares. Which of it a program can encode is the
// program's own business.
struct WavFormat {
  // kWavIntegerPcm, kWavFloat or another format code; the extensible form's
  // sub-format counts, and one that is not a plain format code gives 0.
  uint16_t encoding = 0;
  int channels = 0;
  uint32_t sampleRate = 0;
  int bitsPerSample = 0;
  int blockAlign = 0;  // bytes of one frame, a sample of every channel

  // True when the declared frame size is what channels and sample size make.
  bool blockAlignConsistent() const { return blockAlign == channels * (bitsPerSample / 8); }
};

class WavReader {
 public:
  // Reads the header up to the start of the audio; throws Failure when the
  // input is no WAV stream or ends before its audio.
  explicit WavReader(int fd);

  const WavFormat& format() const { return format_; }

  // Fills `out` with up to `maxFrames` whole frames (maxFrames * blockAlign
  // bytes) and returns how many arrived: fewer only at the end of the audio,
  // 0 after it. A partial frame at the very end is dropped.
  std::size_t readFrames(uint8_t* out, std::size_t maxFrames);

 private:
  void readHeader();
  void readFormatChunk(uint32_t size);
  void readHeaderBytes(uint8_t* out, std::size_t size);
  void skip(uint64_t bytes);

  int fd_;
  WavFormat format_;
  std::optional<uint64_t> dataLeft_;  // empty: until the input ends
  bool ended_ = false;
};

}  // namespace sondrel::tools
