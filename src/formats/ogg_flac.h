// FLAC in Ogg: the first packet carries the STREAMINFO block, the second the
// Vorbis comment block, as in a native FLAC file's metadata.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/audio_file_reader.h"
#include "formats/vorbis_comment.h"

namespace sondrel::formats {

class TOggFlac : public AudioFileReader {
 public:
  TOggFlac() { Reset(); }
  void Reset();
  // True when the file could be read, whether or not it holds FLAC.
  bool Read(const std::string& path) override;

  bool Valid() const override { return sampleRate_ > 0 && channels_ > 0 && Duration() > 0; }
  uint64_t Samples() const { return samples_; }
  double Duration() const override { return secondsOf(samples_); }

  const TVorbisComment& VorbisComment() const { return comments_; }
  std::vector<TagSummary> tagsPresent() const override;

 private:
  TVorbisComment comments_;
  uint64_t samples_ = 0;
};

}  // namespace sondrel::formats
