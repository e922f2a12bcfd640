// TTA (True Audio) files.
#pragma once

#include <cstdint>
#include <string>

#include "formats/tagged_audio_file_reader.h"

namespace sondrel::formats {

class TTTA : public TaggedAudioFileReader {
 public:
  // Construction runs Reset, so a reader that has never read a file reports Valid false and zero
  // samples.
  TTTA() { Reset(); }
  void Reset();
  bool Read(const std::string& path) override;

  bool Valid() const override { return valid_; }
  int AudioFormat() const { return audioFormat_; }
  uint64_t Samples() const { return samples_; }
  // Duration is derived from the header's sample count, so it stays 0 until a valid header has
  // been read.
  double Duration() const override { return secondsOf(samples_); }
  double Ratio() const;

 private:
  bool valid_ = false;
  int audioFormat_ = 0;
  uint64_t samples_ = 0;
};

}  // namespace sondrel::formats
