// Monkey's Audio (APE) files.
#pragma once

#include <cstdint>
#include <string>

#include "formats/tagged_audio_file_reader.h"

namespace sondrel::formats {

class TMonkey : public TaggedAudioFileReader {
 public:
  TMonkey() { Reset(); }
  void Reset();
  bool Read(const std::string& path) override;

  // Values no real file holds (a fuzzed header's 2147483647 Hz or 50688
  // channels) make the header invalid rather than reported.
  bool Valid() const override {
    return (bitsPerSample_ == 8 || bitsPerSample_ == 16 || bitsPerSample_ == 24 || bitsPerSample_ == 32) &&
           sampleRate_ > 0 && sampleRate_ <= kMaxSampleRate && samples_ > 0 && channels_ > 0 &&
           channels_ <= kMaxChannels;
  }
  static constexpr int kMaxSampleRate = 768000;
  static constexpr int kMaxChannels = 32;
  int Version() const { return version_; }
  int CompressionLevel() const { return compressionLevel_; }
  uint64_t Samples() const { return samples_; }
  double Duration() const override { return secondsOf(samples_); }
  double Ratio() const;

 private:
  int version_ = 0, compressionLevel_ = 0;
  uint64_t samples_ = 0;
};

}  // namespace sondrel::formats
