// AAC files in ADIF or ADTS form.
#pragma once

#include <cstdint>
#include <string>

#include "formats/tagged_audio_file_reader.h"

namespace sondrel::formats {

class TAACfile : public TaggedAudioFileReader {
 public:
  enum class HeaderType { None, ADIF, ADTS };

  TAACfile() { Reset(); }
  void Reset();
  bool Read(const std::string& path) override;

  // A Read that returns true can still leave this false: no header was found, or a rate code's
  // table entry is 0.
  bool Valid() const override { return headerType_ != HeaderType::None && channels_ != 0 && sampleRate_ > 0 && bitRate_ > 0; }
  HeaderType Header() const { return headerType_; }
  int MPEGVersion() const { return mpegVersion_; }  // 2 or 4 (ADTS ID bit)
  int Profile() const { return profile_; }
  bool VariableBitRate() const { return vbr_; }
  int BitRate() const { return bitRate_; }  // bit/s
  uint64_t Frames() const { return frames_; }
  double Duration() const override;
  // Rounded to kbit/s.
  int displayBitRate() const override;

 private:
  void readADIF(class InputFile& file, int64_t start);
  void readADTS(class InputFile& file, int64_t start);

  HeaderType headerType_ = HeaderType::None;
  int mpegVersion_ = 0, profile_ = 0, bitRate_ = 0;
  bool vbr_ = false;
  // Frames counted by the ADTS walk; stays 0 for ADIF.
  uint64_t frames_ = 0;
  int64_t audioBytes_ = 0;
  // Set by readADTS when the walk reached the end of the audio rather than a broken frame.
  bool walkedToEnd_ = false;
};

}  // namespace sondrel::formats
