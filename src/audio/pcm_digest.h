// A running digest of integer PCM and the number of samples it has seen. Each
// sample is taken left-aligned in 32 bits, so the same sound gives the same
// digest whether it arrives as a WAV data chunk of its depth or as a
// decoder's wider integers. The digest (128-bit MurmurHash3) catches a
// changed sample at a fraction of a cryptographic hash's cost; it guards
// against faulty encoders, not against deliberate forgery.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct AVMurMur3;

namespace sondrel::audio {

class PcmDigest {
 public:
  PcmDigest();
  ~PcmDigest();
  PcmDigest(const PcmDigest&) = delete;
  PcmDigest& operator=(const PcmDigest&) = delete;

  // Samples as a WAV data chunk of `bits` (8, 16, 24 or 32) holds them:
  // little-endian, 8-bit samples unsigned. A partial sample at the end is
  // not counted.
  void addPacked(const uint8_t* data, size_t bytes, int bits);
  // Samples already left-aligned in 32 bits.
  void addAligned(const int32_t* samples, size_t count);

  uint64_t samples() const { return samples_; }
  // The digest of everything added so far; adding more afterwards is not allowed.
  std::array<uint8_t, 16> finish();

 private:
  struct HashCloser {
    void operator()(AVMurMur3* hash) const;
  };
  std::unique_ptr<AVMurMur3, HashCloser> hash_;
  uint64_t samples_ = 0;
  std::vector<int32_t> aligned_;
};

}  // namespace sondrel::audio
