// OptimFROG files: the header and the tags (no decoder exists for the audio).
#pragma once

#include <cstdint>
#include <string>

#include "formats/tagged_audio_file_reader.h"

namespace sondrel::formats {

// BitsPerSample() is negative for the floating-point sample types.
class TOptimFrog : public TaggedAudioFileReader {
 public:
  TOptimFrog() { Reset(); }
  void Reset();
  // True when the header starts with "OFR ".
  bool Read(const std::string& path) override;

  bool Valid() const override;
  uint64_t Samples() const { return samples_; }
  double Duration() const override { return secondsOf(samples_); }
  double Ratio() const;
  int SampleType() const { return sampleType_; }
  int EncoderID() const { return encoderId_; }
  int CompressionID() const { return compressionId_; }

 private:
  void setSampleType(int type);

  bool signature_ = false;
  int sampleType_ = 0, channelConfig_ = 0, encoderId_ = 0, compressionId_ = 0;
  uint64_t samples_ = 0;
};

}  // namespace sondrel::formats
