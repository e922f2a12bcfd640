// Musepack files: stream versions 4 to 7.1 and stream version 8.
#pragma once

#include <cstdint>
#include <string>

#include "formats/tagged_audio_file_reader.h"

namespace sondrel::formats {

class TMPEGplus : public TaggedAudioFileReader {
 public:
  TMPEGplus() { Reset(); }
  void Reset();
  bool Read(const std::string& path) override;

  bool Valid() const override { return streamVersion_ != 0; }
  // 4, 5, 6, 7, 71 (for 7.1) or 8; 0 when none was recognised.
  int StreamVersion() const { return streamVersion_; }
  int ChannelMode() const { return channelMode_; }  // 0 unknown, 1 stereo, 2 joint stereo
  uint32_t FrameCount() const { return frameCount_; }
  uint64_t Samples() const;
  double Duration() const override;
  int BitRate() const;  // kbit/s
  // BitRate() as the property window keeps it, in 16 bits.
  int displayBitRate() const override { return static_cast<uint16_t>(BitRate()); }
  std::string ChannelModeName() const;

 private:
  bool readVersion8(class InputFile& file, int64_t start);
  int64_t audioBytes() const;

  int streamVersion_ = 0, channelMode_ = 0, storedBitRate_ = 0;
  uint32_t frameCount_ = 0;
  uint64_t samples8_ = 0;  // stream version 8 counts samples itself
  uint64_t streamSamples8_ = 0;  // as stated, beginning silence included
};

}  // namespace sondrel::formats
