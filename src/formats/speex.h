// Speex files (Speex in Ogg).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/audio_file_reader.h"
#include "formats/vorbis_comment.h"

namespace sondrel::formats {

class TSpeex : public AudioFileReader {
 public:
  TSpeex() { Reset(); }
  void Reset();
  bool Read(const std::string& path) override;

  bool Valid() const override;
  uint64_t Samples() const { return samples_; }
  double Duration() const override;
  int BitRate() const;  // kbit/s over the whole file
  // BitRate() as the property window keeps it, in 16 bits.
  int displayBitRate() const override { return static_cast<uint16_t>(BitRate()); }
  double Ratio() const;
  std::string ChannelModeName() const;

  TVorbisComment& VorbisComment() { return comments_; }
  const TVorbisComment& VorbisComment() const { return comments_; }

  std::vector<TagSummary> tagsPresent() const override;

 private:
  TVorbisComment comments_;
  int nominalBitRate_ = 0;
  uint64_t samples_ = 0;
};

}  // namespace sondrel::formats
