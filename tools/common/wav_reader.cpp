/*
 * Parses a RIFF WAVE header strictly front to back from a file descriptor, then hands out whole
 * frames of the audio. The constructor runs readHeader, which walks the chunks until "data",
 * parses "fmt " through readFormatChunk and skips every other chunk. Each header read goes through
 * readHeaderBytes, so a short input throws Failure. readFrames then caps each read by the declared
 * data still left, if any, and marks the stream ended once a read falls short.
 */
#include "common/wav_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "common/failure.h"
#include "common/file_io.h"

namespace sondrel::tools {

namespace {

constexpr uint16_t kFormatExtensible = 0xFFFE;
// The extensible form's sub-format GUID after its leading format code: the
// same for every plain format code.
constexpr uint8_t kSubFormatGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// A format chunk holds at most 40 bytes that mean anything (the extensible
// form); anything beyond is skipped unread.
constexpr std::size_t kFormatChunkMeaningful = 40;
// The extension size at offset 16 must reach this for the sub-format GUID at offsets 24 to 39 to
// be present.
constexpr uint16_t kExtensionBytes = 22;
// How a failed read names what it was reading.
constexpr char kInputName[] = "the input";

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
bool tagIs(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

}  // namespace

WavReader::WavReader(int fd) : fd_(fd) { readHeader(); }

void WavReader::readHeader() {
  std::array<uint8_t, 12> riff{};
  const std::size_t got = readUpTo(fd_, riff.data(), riff.size(), kInputName);
  // An input with no bytes at all gets its own message, apart from a short or wrongly tagged
  // header.
  if (got == 0) throw Failure("no input: the WAV stream is empty");
  if (got < riff.size() || !tagIs(riff.data(), "RIFF") || !tagIs(riff.data() + 8, "WAVE"))
    throw Failure("the input is not a WAV stream");

  bool formatSeen = false;
  for (;;) {
    std::array<uint8_t, 8> chunk{};
    readHeaderBytes(chunk.data(), chunk.size());
    const uint32_t size = le32(chunk.data() + 4);
    if (tagIs(chunk.data(), "fmt ")) {
      readFormatChunk(size);
      formatSeen = true;
    } else if (tagIs(chunk.data(), "data")) {
      // A "data" chunk before any "fmt " chunk is rejected, since frames cannot be sized without
      // blockAlign.
      if (!formatSeen) throw Failure("the WAV stream has audio data before its format");
      // A size of 0 or 0xFFFFFFFF leaves dataLeft_ empty, so the audio runs until the input ends.
      if (size != 0 && size != 0xFFFFFFFFu) dataLeft_ = size;
      return;
    } else {
      // Chunks are padded to an even length, so a size of 5 skips 6 bytes; the 64-bit sum keeps
      // 0xFFFFFFFF plus its pad from wrapping.
      skip(uint64_t(size) + (size & 1));
    }
  }
}

void WavReader::readFormatChunk(uint32_t size) {
  if (size < 16) throw Failure("the WAV stream's format chunk is too short");
  std::array<uint8_t, kFormatChunkMeaningful> fmt{};
  // At most 40 bytes are kept: a size of 50 reads 40 and skips 10, while a size of 16 reads only
  // the plain fields.
  const std::size_t meaningful = std::min<std::size_t>(size, fmt.size());
  readHeaderBytes(fmt.data(), meaningful);
  skip(uint64_t(size) - meaningful + (size & 1));

  format_.encoding = le16(fmt.data());
  format_.channels = le16(fmt.data() + 2);
  format_.sampleRate = le32(fmt.data() + 4);
  format_.blockAlign = le16(fmt.data() + 12);
  format_.bitsPerSample = le16(fmt.data() + 14);
  if (format_.encoding == kFormatExtensible) {
    if (size < kFormatChunkMeaningful || le16(fmt.data() + 16) < kExtensionBytes)
      throw Failure("the WAV stream's extensible format chunk is too short");
    const uint8_t* guid = fmt.data() + 24;
    // The GUID's first two bytes carry the format code; the other fourteen must match the fixed
    // tail, or the encoding becomes 0.
    const bool plainCode = std::memcmp(guid + 2, kSubFormatGuidTail, sizeof kSubFormatGuidTail) == 0;
    format_.encoding = plainCode ? le16(guid) : 0;
  }
}

void WavReader::readHeaderBytes(uint8_t* out, std::size_t size) {
  if (readUpTo(fd_, out, size, kInputName) < size) throw Failure("the WAV stream ends before its audio data");
}

void WavReader::skip(uint64_t bytes) {
  // The sink is capped at 64 KiB, so a huge declared chunk costs no more memory.
  std::vector<uint8_t> sink(static_cast<std::size_t>(std::min<uint64_t>(bytes, 65536)));
  while (bytes > 0) {
    const std::size_t take = static_cast<std::size_t>(std::min<uint64_t>(bytes, sink.size()));
    readHeaderBytes(sink.data(), take);
    bytes -= take;
  }
}

std::size_t WavReader::readFrames(uint8_t* out, std::size_t maxFrames) {
  const auto frameBytes = static_cast<std::size_t>(format_.blockAlign);
  // A zero blockAlign would divide by zero below, so it yields no frames.
  if (ended_ || frameBytes == 0) return 0;
  std::size_t want = maxFrames * frameBytes;
  // The remaining declared bytes are rounded down to whole frames: with 10 bytes left and a
  // blockAlign of 4, at most 8 bytes are read.
  if (dataLeft_) want = static_cast<std::size_t>(std::min<uint64_t>(want, *dataLeft_ / frameBytes * frameBytes));
  const std::size_t got = readUpTo(fd_, out, want, kInputName);
  if (dataLeft_) *dataLeft_ -= got;
  // A want of 0 means the declared data is used up.
  if (got < want || want == 0) ended_ = true;
  return got / frameBytes;
}

}  // namespace sondrel::tools
