// The facts of a plain PCM or float WAV file: its "fmt " chunk and the size
// of its "data" chunk. FFmpeg counts a WAV's frames from the data size when
// the chunk lies wholly in the file; a WAV written through a pipe (no size),
// one cut short, compressed audio, RF64 and unusual layouts are left to it.
#include <algorithm>
#include <array>
#include <cstring>

#include "formats/bytes.h"
#include "formats/input_file.h"
#include "formats/stream_facts.h"

namespace sondrel::formats {
namespace {

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagExtensible = 0xFFFE;
// The GUID of a WAVE_FORMAT_EXTENSIBLE sub-format after its first two bytes,
// which hold the plain format tag.
constexpr std::array<uint8_t, 14> kSubFormatTail = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// A chunk list longer than this is not a file we judge.
constexpr int kMaxChunks = 256;
// FFmpeg looks this far into PCM data for an S/PDIF burst (AC-3 or DTS sent
// as PCM), which it then decodes as such (twice the largest burst offset).
constexpr int64_t kSpdifProbeBytes = 2 * 16384 + 4;

struct Format {
  uint16_t tag = 0;
  int channels = 0;
  int64_t rate = 0;
  int blockAlign = 0;
  int bits = 0;
};

std::optional<Format> parseFormat(ByteView fmt) {
  if (fmt.size() < 16) return std::nullopt;
  Format f;
  f.tag = le16(fmt, 0);
  f.channels = le16(fmt, 2);
  f.rate = le32(fmt, 4);
  f.blockAlign = le16(fmt, 12);
  f.bits = le16(fmt, 14);
  if (f.tag == kTagExtensible) {
    // Only a sub-format of plain PCM or float whose valid bits fill the container.
    if (fmt.size() < 40 || le16(fmt, 16) < 22 || le16(fmt, 18) != f.bits) return std::nullopt;
    if (!std::equal(kSubFormatTail.begin(), kSubFormatTail.end(), fmt.begin() + 26)) return std::nullopt;
    f.tag = le16(fmt, 24);
  }
  const bool pcm = f.tag == kTagPcm && (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32);
  const bool floats = f.tag == kTagFloat && (f.bits == 32 || f.bits == 64);
  if (!pcm && !floats) return std::nullopt;
  if (f.channels < 1 || f.channels > 64 || f.rate < 1 || f.rate > 0x7FFFFFFF) return std::nullopt;
  if (f.blockAlign != f.channels * f.bits / 8) return std::nullopt;
  return f;
}

bool holdsSpdifBurst(InputFile& file, int64_t dataStart, int64_t dataSize) {
  const Bytes data = file.read(dataStart, std::min(dataSize, kSpdifProbeBytes));
  static constexpr uint8_t kSync[4] = {0x72, 0xF8, 0x1F, 0x4E};
  return memmem(data.data(), data.size(), kSync, sizeof kSync) != nullptr;
}

}  // namespace

std::optional<StreamFacts> wavStreamFacts(InputFile& file) {
  const Bytes head = file.read(0, 12);
  // FFmpeg takes a RIFF whose size field is 0 for something other than WAV.
  if (!hasText(head, 0, "RIFF") || !hasText(head, 8, "WAVE") || le32(head, 4) == 0) return std::nullopt;
  std::optional<Format> format;
  int64_t dataStart = -1, dataSize = 0;
  int64_t pos = 12;
  for (int chunk = 0; chunk < kMaxChunks && pos + 8 <= file.size(); ++chunk) {
    const Bytes header = file.read(pos, 8);
    const int64_t size = le32(header, 4);
    if (hasText(header, 0, "fmt ")) {
      if (format || dataStart >= 0 || size > 1024) return std::nullopt;
      format = parseFormat(file.read(pos + 8, size));
      if (!format) return std::nullopt;
    } else if (hasText(header, 0, "data")) {
      if (!format || dataStart >= 0) return std::nullopt;
      // No size (a pipe's WAV) or more than the file holds: FFmpeg's length
      // then comes from elsewhere.
      if (size == 0 || size == 0xFFFFFFFF || pos + 8 + size > file.size()) return std::nullopt;
      dataStart = pos + 8;
      dataSize = size;
    } else if (hasText(header, 0, "ds64") || hasText(header, 0, "SMV0")) {
      return std::nullopt;
    }
    pos += 8 + size + (size & 1);
  }
  if (!format || dataStart < 0) return std::nullopt;
  if (format->tag == kTagPcm && holdsSpdifBurst(file, dataStart, dataSize)) return std::nullopt;
  StreamFacts facts;
  facts.rate = static_cast<int32_t>(format->rate);
  facts.channels = format->channels;
  facts.bits = format->tag == kTagFloat ? 0 : format->bits;
  facts.frames = dataSize / format->blockAlign;
  if (facts.frames <= 0) return std::nullopt;
  return facts;
}

}  // namespace sondrel::formats
