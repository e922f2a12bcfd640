// Ogg Opus files: the OpusHead packet for the stream's layout and the
// OpusTags packet, which holds Vorbis comments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/audio_file_reader.h"
#include "formats/vorbis_comment.h"

namespace sondrel::formats {

class TOggOpus : public AudioFileReader {
 public:
  // Opus always decodes at 48 kHz, whatever rate the source had.
  static constexpr int kDecodeRate = 48000;

  TOggOpus() { Reset(); }
  void Reset();
  // True when the file could be read, whether or not it holds Opus.
  bool Read(const std::string& path) override;

  bool Valid() const override { return channels_ > 0 && Duration() > 0; }
  // Samples the decoder gives: the last granule position less the pre-skip.
  uint64_t Samples() const { return samples_; }
  double Duration() const override { return secondsOf(samples_); }
  // The rate of the audio the encoder was given, as OpusHead states it.
  int InputSampleRate() const { return inputSampleRate_; }
  std::string ChannelModeName() const;

  const TVorbisComment& VorbisComment() const { return comments_; }
  std::vector<TagSummary> tagsPresent() const override;

 private:
  TVorbisComment comments_;
  uint64_t samples_ = 0;
  int inputSampleRate_ = 0;
};

}  // namespace sondrel::formats
