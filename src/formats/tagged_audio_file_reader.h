// Readers of the formats that carry the three end tags: ID3v2 in front, APE
// and ID3v1 at the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/audio_file_reader.h"
#include "formats/bytes.h"
#include "formats/tag_set.h"

namespace sondrel::formats {

class TaggedAudioFileReader : public AudioFileReader {
 public:
  TID3v1& ID3v1() { return tags_.id3v1; }
  TID3v2& ID3v2() { return tags_.id3v2; }
  TAPETag& APEtag() { return tags_.ape; }
  const TID3v1& ID3v1() const { return tags_.id3v1; }
  const TID3v2& ID3v2() const { return tags_.id3v2; }
  const TAPETag& APEtag() const { return tags_.ape; }

  // APE first, then ID3v1, then ID3v2.
  std::vector<TagSummary> tagsPresent() const override;

 protected:
  void resetStreamAndTags() {
    resetStream();
    tags_.Reset();
  }

  // Opens the file, reads its tags as far as they go, and returns the first
  // `size` bytes after the ID3v2 tag: empty when the file is shorter, nothing
  // when it cannot be opened.
  std::optional<Bytes> openAndReadHeader(const std::string& path, int64_t size);

  TagSet tags_;
};

}  // namespace sondrel::formats
