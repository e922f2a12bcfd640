// WMA files: the stream properties in the ASF header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/audio_file_reader.h"
#include "formats/wma_attributes.h"

namespace sondrel::formats {

class TWMAfile : public AudioFileReader {
 public:
  TWMAfile() { Reset(); }
  void Reset();
  bool Read(const std::string& path) override;
  // The attributes are read apart (readWmaAttributes, through TagLib) and
  // only by callers that show tags; they hand them over here.
  void attachAttributes(WMAAttributes attributes) { attributes_ = std::move(attributes); }

  bool Valid() const override;
  uint32_t MaxBitRate() const { return maxBitRate_; }  // bit/s, from the file properties
  uint32_t AverageBytesPerSecond() const { return bytesPerSecond_; }
  int BitRate() const;  // kbit/s, 0 unless Valid
  double Duration() const override;  // 0 unless Valid
  int displayBitRate() const override { return BitRate(); }
  std::string ChannelModeName() const;

  // Text of the content description objects.
  const std::string& Title() const { return title_; }
  const std::string& Author() const { return author_; }
  const std::string& Copyright() const { return copyright_; }
  const std::string& Description() const { return description_; }

  // The attached attributes as a tag.
  std::vector<TagSummary> tagsPresent() const override;

 private:
  uint32_t maxBitRate_ = 0, bytesPerSecond_ = 0;
  uint16_t formatTag_ = 0;     // 0x160, 0x161: WMA Standard (versions 1 and 2)
  double statedDuration_ = 0;  // seconds of play the header states, preroll taken off; 0 when none
  std::string title_, author_, copyright_, description_;
  std::optional<WMAAttributes> attributes_;
};

}  // namespace sondrel::formats
