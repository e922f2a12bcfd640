#include "formats/stream_facts.h"

#include "formats/bytes.h"
#include "formats/input_file.h"

namespace sondrel::formats {

std::optional<StreamFacts> readStreamFacts(const std::string& path, FactsScope scope) {
  auto file = InputFile::open(path);
  if (!file) return std::nullopt;
  // FFmpeg chooses its demuxer by the content, not the name; so does this.
  const Bytes head = file->read(0, 4);
  if (hasText(head, 0, "fLaC")) return flacStreamFacts(*file);
  if (scope == FactsScope::FlacOnly) return std::nullopt;
  if (hasText(head, 0, "RIFF")) return wavStreamFacts(*file);
  if (hasText(head, 0, "OggS")) return vorbisStreamFacts(*file);
  return mpegStreamFacts(*file);
}

}  // namespace sondrel::formats
