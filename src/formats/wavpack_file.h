// WavPack files: version 4 and 5 block headers and version 3 RIFF files, with
// an APE tag or an ID3v1 tag at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/ape_tag.h"
#include "formats/audio_file_reader.h"
#include "formats/id3v1.h"

namespace sondrel::formats {

class TWAVPackfile : public AudioFileReader {
 public:
  TWAVPackfile() { Reset(); }
  void Reset();
  bool Read(const std::string& path) override;

  bool Valid() const override { return valid_; }
  int Version() const { return version_; }
  uint64_t Samples() const { return samples_; }
  double Duration() const override { return secondsOf(samples_); }
  double Ratio() const;
  std::string ChannelModeName() const;

  TAPETag& APEtag() { return ape_; }
  const TAPETag& APEtag() const { return ape_; }
  const TID3v1& ID3v1() const { return id3v1_; }

  std::vector<TagSummary> tagsPresent() const override;

 private:
  bool readVersion4(class InputFile& file);
  bool readVersion3(class InputFile& file);
  uint64_t countBlockSamples(class InputFile& file) const;

  TAPETag ape_;
  TID3v1 id3v1_;
  bool valid_ = false;
  int version_ = 0;
  uint64_t samples_ = 0;
};

}  // namespace sondrel::formats
