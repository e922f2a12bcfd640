/*
 * Reads a file's end tags into its TagSet, then the audio header that follows the ID3v2 tag, and
 * turns each tag found into a summary.
 */
#include "formats/tagged_audio_file_reader.h"

namespace sondrel::formats {

std::optional<Bytes> TaggedAudioFileReader::openAndReadHeader(const std::string& path, int64_t size) {
  auto file = openFile(path);
  if (!file) return std::nullopt;
  tags_.Read(*file, path);
  Bytes header;
  // The ID3v2 tag's size is used as the offset where audio begins; a short read leaves the header
  // empty rather than absent.
  if (!file->readExact(tags_.id3v2.Size(), size, header)) header.clear();
  return header;
}

std::vector<TagSummary> TaggedAudioFileReader::tagsPresent() const {
  std::vector<TagSummary> tags;
  if (tags_.ape.Present()) tags.push_back(summarize(tags_.ape));
  if (tags_.id3v1.Present()) tags.push_back(summarize(tags_.id3v1));
  if (tags_.id3v2.Present()) tags.push_back(summarize(tags_.id3v2));
  return tags;
}

}  // namespace sondrel::formats
