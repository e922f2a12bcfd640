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

  bool Valid() const override { return bitsPerSample_ > 0 && sampleRate_ > 0 && samples_ > 0 && channels_ > 0; }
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
