/*
 * Prints a file's stream properties and tags as "field: value" lines. runInfoCommand first asks
 * openReader for a reader, and only when there is none at all does it try the MP4 family through
 * printMp4. A reader that exists but finds no valid stream ends the run with "valid: no" and exit
 * code 1. Both paths print through printStream and printTag, so their lines look alike. A valid
 * file then gets the property-window text and target, and the ReplayGain text.
 */
#include "formats/info_command.h"

#include <cstdio>
#include <memory>

#include "formats/file_info.h"
#include "formats/mp4_tags.h"
#include "formats/open_reader.h"
#include "formats/tag_extras.h"

namespace sondrel::formats {
namespace {

void printTag(std::ostream& out, const TagSummary& t) {
  auto line = [&](const char* field, const std::string& value) {
    // Empty fields are skipped, and each line is prefixed with the tag's kind, so the same field
    // in two tags of one file gives two lines that can be told apart.
    if (!value.empty()) out << t.kind << '.' << field << ": " << value << '\n';
  };
  line("title", t.title);
  line("artist", t.artist);
  line("album", t.album);
  line("year", t.year);
  line("genre", t.genre);
  line("comment", t.comment);
  // A track of 0 counts as no track number, so no "track: 0" line is printed.
  if (t.track != 0) line("track", std::to_string(t.track));
}

void printStream(std::ostream& out, int rate, int channels, int bits, double seconds, int bitRate) {
  char duration[32];
  // Always three decimals, e.g. 215.5 seconds prints as 215.500.
  std::snprintf(duration, sizeof duration, "%.3f", seconds);
  out << "valid: yes\n"
      << "sample rate: " << rate << '\n'
      << "channels: " << channels << '\n'
      << "bits: " << bits << '\n'
      << "duration: " << duration << '\n'
      << "bit rate: " << bitRate << '\n';
}

// The MP4 family has no header reader of its own: TagLib reads it.
bool printMp4(const std::string& path, std::ostream& out) {
  const std::string type = typeTextOf(path);
  // Any other type text is left to the caller, which reports the file as not valid.
  if (type != "MP4" && type != "M4A" && type != "M4B" && type != "ALAC" && type != "ALE") return false;
  Mp4TagFile file;
  if (!file.open(path)) return false;
  const double seconds = file.duration();
  // Average kbit/s over the whole file size, tags included, rounded to nearest: 4,000,000 bytes
  // over 200 s gives 4,000,000 * 8 / 200 / 1000 = 160. A zero duration gives 0 instead of dividing
  // by zero.
  const int bitRate = seconds > 0 ? static_cast<int>(double(file.fileSize()) * 8 / seconds / 1000 + 0.5) : 0;
  printStream(out, file.sampleRate(), file.channels(), file.bitsPerSample(), seconds, bitRate);
  printTag(out, file.tags());
  return true;
}

// What the property window would show, and where its Apply would write.
void printFileInfo(const std::string& path, std::ostream& out) {
  const FileInfo info = buildFileInfo(path, typeTextOf(path));
  if (!info.text.empty()) out << "info: " << info.text << '\n';
  out << "target: " << info.target << '\n';
}

}  // namespace

int runInfoCommand(const std::string& path, std::ostream& out) {
  const std::unique_ptr<AudioFileReader> reader = openReader(path);
  if (reader && reader->Valid()) {
    printStream(out, reader->SampleRate(), reader->Channels(), reader->BitsPerSample(), reader->Duration(),
                reader->displayBitRate());
    for (const auto& tag : reader->tagsPresent()) printTag(out, tag);
  } else if (reader || !printMp4(path, out)) {
    out << "valid: no\n";
    return 1;
  }
  printFileInfo(path, out);
  out << replayGainText(path);
  return 0;
}

}  // namespace sondrel::formats
