#include "formats/info_command.h"

#include <cstdio>
#include <memory>

#include "formats/open_reader.h"

namespace sondrel::formats {
namespace {

void printTag(std::ostream& out, const TagSummary& t) {
  auto line = [&](const char* field, const std::string& value) {
    if (!value.empty()) out << t.kind << '.' << field << ": " << value << '\n';
  };
  line("title", t.title);
  line("artist", t.artist);
  line("album", t.album);
  line("year", t.year);
  line("genre", t.genre);
  line("comment", t.comment);
  if (t.track != 0) line("track", std::to_string(t.track));
}

}  // namespace

int runInfoCommand(const std::string& path, std::ostream& out) {
  const std::unique_ptr<AudioFileReader> reader = openReader(path);
  if (!reader || !reader->Valid()) {
    out << "valid: no\n";
    return 1;
  }
  char duration[32];
  std::snprintf(duration, sizeof duration, "%.3f", reader->Duration());
  out << "valid: yes\n"
      << "sample rate: " << reader->SampleRate() << '\n'
      << "channels: " << reader->Channels() << '\n'
      << "bits: " << reader->BitsPerSample() << '\n'
      << "duration: " << duration << '\n'
      << "bit rate: " << reader->displayBitRate() << '\n';
  for (const auto& tag : reader->tagsPresent()) printTag(out, tag);
  return 0;
}

}  // namespace sondrel::formats
