// Tags of the MP4 family (.mp4, .m4a, .m4b) through TagLib's MP4 support,
// with the calls the file information and the tag writer need: open a file,
// read its fields and stream facts, change them, save.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "formats/tag_summary.h"

namespace TagLib::MP4 {
class File;
}

namespace sondrel::formats {

class Mp4TagFile {
 public:
  Mp4TagFile();
  ~Mp4TagFile();
  Mp4TagFile(const Mp4TagFile&) = delete;
  Mp4TagFile& operator=(const Mp4TagFile&) = delete;

  // False when the file is not an MP4 file TagLib can read.
  bool open(const std::string& path);
  void close();

  // The six fields and the track number (kind "MP4").
  TagSummary tags() const;
  int sampleRate() const;
  // The channels the audio decodes to.
  int channels() const;
  // The resolution of Apple Lossless audio; 0 for AAC, which has none.
  int bitsPerSample() const;
  int64_t fileSize() const { return fileSize_; }
  double duration() const;  // seconds

  // Sets the six fields, the track number when given, and the tool item that
  // says which program wrote the file; save() writes them.
  void setTags(const TagSummary& values, std::optional<unsigned> track, const std::string& markText);
  bool save();
  // Whether the file's tags hold these values as setTags would store them.
  bool holds(const TagSummary& values, std::optional<unsigned> track) const;

 private:
  std::unique_ptr<TagLib::MP4::File> file_;
  int64_t fileSize_ = 0;
  int aacChannels_ = 0;  // from the decoder configuration; 0 when not known
};

}  // namespace sondrel::formats
