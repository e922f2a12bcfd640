/*
 * Checks a lossless output by hashing the integers its encoder was fed, decoding the written file
 * and comparing the two. `watch` must come before the stream delivers audio, since it only sees
 * blocks sent after its sink is added; `matches` belongs after the feed is over. The decoded rate,
 * channel count, sample count and final digest must all agree.
 */
#include "convert/output_verifier.h"

#include <array>
#include <optional>
#include <vector>

#include "audio/exact_decode.h"
#include "audio/pcm_digest.h"
#include "audio/pcm_pack.h"

namespace sondrel::convert {

// Shared between the sink and the verifier, so the digest outlives whichever of the two ends
// first.
struct OutputVerifier::Fed {
  audio::PcmDigest digest;
  int rate = 0;
  int channels = 0;
  std::vector<uint8_t> packed;
  std::optional<std::array<uint8_t, 16>> total;  // once the feed is over

  // The digest is finished only once; later calls to `matches` compare against the cached total.
  const std::array<uint8_t, 16>& finished() {
    if (!total) total = digest.finish();
    return *total;
  }
};

std::unique_ptr<OutputVerifier> OutputVerifier::watch(audio::Stream& feed, const ConversionOptions& options) {
  // Verification not asked for: no sink is added and the caller gets null.
  if (!options.verify) return nullptr;
  auto fed = std::make_shared<Fed>();
  fed->rate = feed.rate();
  fed->channels = feed.channels();
  // Packed as the encoder packs them, so that the digest covers the very
  // integers the encoder was given, rounding and clipping included.
  const audio::SampleFormat format = feed.format();
  const int floatBits = options.layout.bits;
  const int bits = audio::packedBits(format, floatBits);
  feed.addSink([fed, format, floatBits, bits](const void* data, size_t bytes) {
    // `packed` is a buffer reused for every block.
    audio::packPcm(data, bytes, format, floatBits, fed->packed);
    fed->digest.addPacked(fed->packed.data(), fed->packed.size(), bits);
  });
  return std::unique_ptr<OutputVerifier>(new OutputVerifier(std::move(fed)));
}

bool OutputVerifier::matches(const std::string& outputPath) const {
  audio::PcmDigest written;
  const audio::ExactDecodeResult decoded = audio::decodeExactly(
      outputPath, [&written](const int32_t* samples, size_t count) { written.addAligned(samples, count); });
  // A failed decode, or any mismatch in layout, length or digest, means the output does not match.
  return decoded.ok && decoded.rate == fed_->rate && decoded.channels == fed_->channels &&
         written.samples() == fed_->digest.samples() && written.finish() == fed_->finished();
}

}  // namespace sondrel::convert
