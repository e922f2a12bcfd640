// The facts of a native FLAC file: its STREAMINFO block, vouched for by the
// header of the first audio frame after the metadata. FFmpeg reports the
// STREAMINFO values, but its decoder follows the frames where they say
// otherwise; a file whose first frame disagrees, whose metadata runs past its
// end, or which states no length is left to it.
#include <array>

#include "formats/bytes.h"
#include "formats/input_file.h"
#include "formats/stream_facts.h"

namespace sondrel::formats {
namespace {

constexpr int kStreamInfoType = 0;
constexpr int kInvalidType = 127;
constexpr int kMaxBlocks = 1024;
// Rates a frame header can name by code (1 to 11); 0 defers to STREAMINFO,
// 12 to 14 carry the rate after the header.
constexpr std::array<int, 12> kFrameRates = {0,     88200, 176400, 192000, 8000,  16000,
                                             22050, 24000, 32000,  44100,  48000, 96000};
// Sample sizes by code; 0 defers to STREAMINFO, 3 and 7 are not read by FFmpeg 5.1.
constexpr std::array<int, 8> kFrameBits = {0, 8, 12, -1, 16, 20, 24, -1};

bool firstFrameAgrees(ByteView frame, int rate, int channels, int bits) {
  // 14 sync bits and a zero bit, then the blocking strategy.
  if ((be16(frame, 0) & 0xFFFE) != 0xFFF8 || frame.size() < 4) return false;
  const int blockSizeCode = frame[2] >> 4;
  const int rateCode = frame[2] & 0x0F;
  const int channelCode = frame[3] >> 4;
  const int bitsCode = (frame[3] >> 1) & 0x07;
  if (blockSizeCode == 0 || (frame[3] & 1) != 0) return false;
  if (rateCode >= 12 || (rateCode != 0 && kFrameRates[static_cast<size_t>(rateCode)] != rate)) return false;
  if (channelCode > 10 || (channelCode < 8 ? channelCode + 1 : 2) != channels) return false;
  const int frameBits = kFrameBits[static_cast<size_t>(bitsCode)];
  return frameBits == 0 || frameBits == bits;
}

}  // namespace

std::optional<StreamFacts> flacStreamFacts(InputFile& file) {
  const Bytes head = file.read(0, 42);
  if (head.size() < 42 || !hasText(head, 0, "fLaC")) return std::nullopt;
  // STREAMINFO first, as FFmpeg's probe wants it, with sane block sizes.
  if ((head[4] & 0x7F) != kStreamInfoType || be24(head, 5) != 34) return std::nullopt;
  const int minBlock = be16(head, 8), maxBlock = be16(head, 10);
  if (minBlock < 16 || minBlock > maxBlock) return std::nullopt;
  StreamFacts facts;
  facts.rate = static_cast<int32_t>(be24(head, 18) >> 4);
  facts.channels = ((head[20] >> 1) & 0x07) + 1;
  facts.bits = (((head[20] & 1) << 4) | (head[21] >> 4)) + 1;
  facts.frames = static_cast<int64_t>(head[21] & 0x0F) << 32 | be32(head, 22);
  // FFmpeg 5.1 cannot decode more than 24 bits; its open says so.
  if (facts.rate < 1 || facts.rate > 655350 || facts.bits < 4 || facts.bits > 24 || facts.frames <= 0)
    return std::nullopt;

  // Every metadata block must lie within the file, and one STREAMINFO only.
  int64_t pos = 4;
  bool last = false;
  for (int block = 0; block < kMaxBlocks && !last; ++block) {
    const Bytes header = file.read(pos, 4);
    if (header.size() < 4) return std::nullopt;
    const int type = header[0] & 0x7F;
    if ((block > 0 && type == kStreamInfoType) || type == kInvalidType) return std::nullopt;
    last = (header[0] & 0x80) != 0;
    pos += 4 + be24(header, 1);
  }
  if (!last || pos >= file.size()) return std::nullopt;
  if (!firstFrameAgrees(file.read(pos, 4), facts.rate, facts.channels, facts.bits)) return std::nullopt;
  return facts;
}

}  // namespace sondrel::formats
