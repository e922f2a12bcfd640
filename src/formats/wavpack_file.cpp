#include "formats/wavpack_file.h"

#include "formats/input_file.h"
#include "formats/lossless_ratio.h"

namespace sondrel::formats {
namespace {

constexpr int kRates[15] = {6000, 8000, 9600, 11025, 12000, 16000, 22050, 24000,
                            32000, 44100, 48000, 64000, 88200, 96000, 192000};
constexpr uint8_t kChannelInfoSubBlock = 0x0D;
constexpr uint8_t kSampleRateSubBlock = 0x27;
constexpr uint8_t kDsdSubBlock = 0x0E;
constexpr uint32_t kDsdFlag = 0x80000000;
constexpr uint32_t kInitialBlock = 0x800;
constexpr size_t kBlockHeader = 32;
constexpr uint32_t kMaxBlockBytes = 1 << 24;

// The data of the first sub-block with `wantedId` in the block's metadata,
// without the odd-size pad byte; empty when there is none. With `partial`,
// as much of it as `block` holds.
ByteView subBlock(ByteView block, uint8_t wantedId, bool partial = false) {
  size_t pos = kBlockHeader;
  while (fits(block, pos, 2)) {
    const uint8_t id = block[pos];
    size_t bytes = size_t(block[pos + 1]) * 2;
    size_t header = 2;
    if (id & 0x80) {  // large sub-block: 3 size bytes
      bytes = (block[pos + 1] | size_t(u8(block, pos + 2)) << 8 | size_t(u8(block, pos + 3)) << 16) * 2;
      header = 4;
    }
    if ((id & 0x3F) == wantedId) {
      const size_t size = (id & 0x40) && bytes > 0 ? bytes - 1 : bytes;
      if (partial) return sub(block, pos + header, size);
      return fits(block, pos + header, size) ? block.subspan(pos + header, size) : ByteView();
    }
    pos += header + bytes;
  }
  return {};
}

// A rate outside the table is stored in a sub-block of the first block.
int customSampleRate(ByteView block) {
  const ByteView data = subBlock(block, kSampleRateSubBlock);
  if (data.size() >= 3) return static_cast<int>(data[0] | data[1] << 8 | data[2] << 16);
  return 44100;
}

// Files of more than two channels say how many in their channel-info
// sub-block: one byte, or twelve bits less one in the six-byte form.
int channelCount(ByteView block, int fromFlags) {
  const ByteView data = subBlock(block, kChannelInfoSubBlock);
  if (data.empty()) return fromFlags;
  if (data.size() >= 6) return (data[0] | (data[2] & 0x0F) << 8) + 1;
  return data[0] > 0 ? data[0] : fromFlags;
}

}  // namespace

void TWAVPackfile::Reset() {
  resetStream();
  ape_.Reset();
  id3v1_.Reset();
  valid_ = false;
  version_ = 0;
  samples_ = 0;
}

double TWAVPackfile::Ratio() const { return losslessRatio(fileSize_, samples_, channels_, bitsPerSample_); }

std::vector<TagSummary> TWAVPackfile::tagsPresent() const {
  std::vector<TagSummary> tags;
  if (ape_.Present()) tags.push_back(summarize(ape_));
  if (id3v1_.Present()) tags.push_back(summarize(id3v1_));
  return tags;
}

std::string TWAVPackfile::ChannelModeName() const {
  if (channels_ == 1) return "Mono";
  if (channels_ == 2) return "Stereo";
  return "Surround";
}

bool TWAVPackfile::Read(const std::string& path) {
  Reset();
  try {
    auto file = openFile(path);
    if (!file) return false;
    // A file too short for an APE footer may still be read.
    if (!ape_.Read(*file)) ape_.Reset();
    id3v1_.Read(*file, path);
    Bytes magic = file->read(0, 4);
    if (hasText(magic, 0, "wvpk")) valid_ = readVersion4(*file);
    else if (hasText(magic, 0, "RIFF")) valid_ = readVersion3(*file);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TWAVPackfile::readVersion4(InputFile& file) {
  // The header and the sub-blocks that may carry a custom rate.
  Bytes block = file.read(0, 1024);
  if (block.size() < 32) return false;
  version_ = le16(block, 8);
  uint32_t total = le32(block, 12);
  // Version 5 keeps the top 8 bits of the count in the byte at offset 11.
  uint32_t flags = le32(block, 24);
  // A file written to a pipe has no total in its first block: its length is
  // the sum of its blocks.
  samples_ = total == 0xFFFFFFFFu ? countBlockSamples(file) : (uint64_t(block[11]) << 32 | total);
  channels_ = channelCount(block, (flags & 4) ? 1 : 2);
  bitsPerSample_ = int((flags & 3) + 1) * 8;
  uint32_t rateIndex = (flags >> 23) & 0x0F;
  sampleRate_ = rateIndex < 15 ? kRates[rateIndex] : customSampleRate(block);
  if (flags & kDsdFlag) {
    // DSD audio is kept as bytes of eight 1-bit samples. The header's rate
    // is divided by a power of two that the DSD sub-block's first byte
    // gives; FFmpeg decodes one sample per byte at the rate times it.
    const ByteView dsd = subBlock(block, kDsdSubBlock, true);
    const int shift = dsd.empty() ? 2 : dsd[0] & 0x1F;
    sampleRate_ = static_cast<int>(std::min<int64_t>(int64_t(sampleRate_) << shift, 0x7FFFFFFF));
  }
  return true;
}

uint64_t TWAVPackfile::countBlockSamples(InputFile& file) const {
  uint64_t samples = 0;
  int64_t pos = 0;
  Bytes header;
  while (file.readExact(pos, kBlockHeader, header) && hasText(header, 0, "wvpk")) {
    const uint32_t size = le32(header, 4);
    if (size < kBlockHeader - 8 || size > kMaxBlockBytes) break;
    // Each channel pair of a multichannel frame has a block of its own; the
    // frame's first one counts.
    if (le32(header, 24) & kInitialBlock) samples += le32(header, 20);
    pos += 8 + int64_t(size);
  }
  return samples;
}

bool TWAVPackfile::readVersion3(InputFile& file) {
  Bytes riff;
  if (!file.readExact(0, 12, riff) || !hasText(riff, 8, "WAVE")) return false;
  int64_t pos = 12;
  while (pos + 8 <= file.size()) {
    Bytes chunk;
    if (!file.readExact(pos, 8, chunk)) return false;
    const int64_t size = le32(chunk, 4);
    if (hasText(chunk, 0, "fmt ") && size >= 16) {
      Bytes fmt;
      if (!file.readExact(pos + 8, 16, fmt)) return false;
      channels_ = le16(fmt, 2);
      sampleRate_ = static_cast<int>(std::min<uint32_t>(le32(fmt, 4), 0x7FFFFFFF));
      bitsPerSample_ = le16(fmt, 14);
    } else if (hasText(chunk, 0, "data")) {
      Bytes header;
      if (!file.readExact(pos + 8, 36, header) || !hasText(header, 0, "wvpk")) return false;
      version_ = le16(header, 8);
      samples_ = le32(header, 16);
      channels_ = (le16(header, 12) & 1) ? 1 : 2;
      if (sampleRate_ == 0) sampleRate_ = 44100;
      return true;
    }
    pos += 8 + size + (size & 1);
  }
  return false;
}

}  // namespace sondrel::formats
