// AC-3 (Dolby Digital) files.
#pragma once

#include <cstdint>
#include <string>

#include "formats/audio_file_reader.h"

namespace sondrel::formats {

// Its samples count as 16 bits, as a decoder gives them.
class TAC3 : public AudioFileReader {
 public:
  TAC3() { Reset(); }
  void Reset();
  bool Read(const std::string& path) override;

  bool Valid() const override { return valid_; }
  int BitRate() const { return bitRate_; }  // kbit/s
  double Duration() const override;
  int displayBitRate() const override { return bitRate_; }
  double Ratio() const;

 private:
  bool valid_ = false;
  int bitRate_ = 0;
};

}  // namespace sondrel::formats
