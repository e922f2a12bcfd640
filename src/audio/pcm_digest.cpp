/*
 * Feeds integer PCM into FFmpeg's MurmurHash3: addPacked widens each packed sample to a
 * left-aligned 32-bit value in a reused buffer and passes it to addAligned, which hashes the raw
 * bytes and counts samples; finish writes the 16-byte digest.
 */
#include "audio/pcm_digest.h"

#include <new>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/murmur3.h>
}

namespace sondrel::audio {

void PcmDigest::HashCloser::operator()(AVMurMur3* hash) const { av_free(hash); }

PcmDigest::PcmDigest() : hash_(av_murmur3_alloc()) {
  if (!hash_) throw std::bad_alloc();
  av_murmur3_init(hash_.get());
}

PcmDigest::~PcmDigest() = default;

void PcmDigest::addPacked(const uint8_t* data, size_t bytes, int bits) {
  const size_t width = static_cast<size_t>(bits / 8);
  // Widths of 0 or more than 4 bytes (bits below 8 or above 39) are ignored and add nothing.
  if (width == 0 || width > 4) return;
  const size_t count = bytes / width;
  aligned_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* s = data + i * width;
    uint32_t v = 0;
    switch (width) {
      case 1: v = static_cast<uint32_t>(s[0] ^ 0x80u) << 24; break;  // unsigned to signed
      // The low byte goes to bits 16-23 and the high to 24-31: bytes 0x34 0x12 give 0x12340000.
      case 2: v = (uint32_t{s[0]} << 16) | (uint32_t{s[1]} << 24); break;
      case 3: v = (uint32_t{s[0]} << 8) | (uint32_t{s[1]} << 16) | (uint32_t{s[2]} << 24); break;
      default: v = uint32_t{s[0]} | (uint32_t{s[1]} << 8) | (uint32_t{s[2]} << 16) | (uint32_t{s[3]} << 24);
    }
    aligned_[i] = static_cast<int32_t>(v);
  }
  addAligned(aligned_.data(), count);
}

void PcmDigest::addAligned(const int32_t* samples, size_t count) {
  // The bytes in memory order: both sides of a comparison run on this machine.
  av_murmur3_update(hash_.get(), reinterpret_cast<const uint8_t*>(samples), count * sizeof(int32_t));
  samples_ += count;
}

std::array<uint8_t, 16> PcmDigest::finish() {
  std::array<uint8_t, 16> digest{};
  av_murmur3_final(hash_.get(), digest.data());
  return digest;
}

}  // namespace sondrel::audio
