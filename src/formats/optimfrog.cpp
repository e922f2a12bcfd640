/*
 * Parses the 23-byte OptimFROG header after its "OFR " signature into sample type, channel layout,
 * sample rate and encoder fields; Valid then checks those fields' ranges.
 */
#include "formats/optimfrog.h"

#include "formats/input_file.h"
#include "formats/lossless_ratio.h"

namespace sondrel::formats {
namespace {
constexpr int kBits[11] = {8, 8, 16, 16, 24, 24, 32, 32, -32, -32, -32};
}

void TOptimFrog::Reset() {
  resetStreamAndTags();
  signature_ = false;
  setSampleType(0);
  channelConfig_ = encoderId_ = compressionId_ = 0;
  samples_ = 0;
}

void TOptimFrog::setSampleType(int type) {
  sampleType_ = type;
  // Types outside 0 to 10 give 0 bits.
  bitsPerSample_ = type >= 0 && type <= 10 ? kBits[type] : 0;
}

double TOptimFrog::Ratio() const { return losslessRatio(fileSize_, samples_, channels_, bitsPerSample_); }

bool TOptimFrog::Valid() const {
  return signature_ && sampleRate_ >= 1 && sampleType_ <= 10 && channelConfig_ <= 1 && compressionId_ / 8 < 10;
}

bool TOptimFrog::Read(const std::string& path) {
  Reset();
  try {
    const std::optional<Bytes> header = openAndReadHeader(path, 23);
    if (!header || !hasText(*header, 0, "OFR ")) return false;
    const Bytes& h = *header;
    signature_ = true;
    // The total is a 48-bit count from a 32-bit and a 16-bit field; it is shifted right by the
    // channel config, so config 1 (two channels) halves it.
    uint64_t total = le32(h, 8) | uint64_t(le16(h, 12)) << 32;
    setSampleType(h[14]);
    channelConfig_ = h[15];
    channels_ = channelConfig_ + 1;
    // Shifting a 64-bit value by 64 or more is undefined, so such configs give 0 samples.
    samples_ = channelConfig_ < 64 ? total >> channelConfig_ : 0;
    sampleRate_ = static_cast<int>(std::min<uint32_t>(le32(h, 16), 0x7FFFFFFF));
    encoderId_ = le16(h, 20);
    compressionId_ = h[22];
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace sondrel::formats
