#include "shell/embedded_cue.h"

#include <algorithm>

#include "shell/cue_text.h"

#include "formats/ape_tag.h"
#include "formats/flac_file.h"
#include "formats/id3v2.h"
#include "formats/input_file.h"
#include "formats/text_encoding.h"

namespace sondrel::shell {

namespace {

// A stored sheet: its text up to the first zero byte (several APE values are
// separated by zero bytes; the first is the sheet), if it holds any.
template <class Iterator>
EmbeddedCue sheetOf(Iterator begin, Iterator end) {
  EmbeddedCue cue;
  end = std::find(begin, end, 0);
  const bool hasText = std::any_of(begin, end, [](auto b) { return static_cast<unsigned char>(b) > ' '; });
  if (!hasText) return cue;
  if (static_cast<size_t>(end - begin) > kMaxCueSheetBytes) {
    cue.state = EmbeddedCueState::TooLarge;
    return cue;
  }
  cue.state = EmbeddedCueState::Sheet;
  cue.text.assign(begin, end);
  return cue;
}

EmbeddedCue apeTagSheet(const std::string& path) {
  formats::TAPETag tag;
  if (!tag.Read(path) || !tag.Present() || tag.Version() != 2000) return {};
  // The first item of the name counts, as with any tag field.
  for (const auto& item : tag.Items())
    if (formats::equalsIgnoreCase(item.name, "Cuesheet")) return sheetOf(item.stored.begin(), item.stored.end());
  return {};
}

// Image FLACs made by rippers usually carry their sheet in a "CUESHEET"
// Vorbis comment rather than in an APE tag.
EmbeddedCue flacCommentSheet(const std::string& path) {
  formats::TFLACfile flac;
  flac.Read(path);
  for (const auto& [name, value] : flac.Extras())
    if (formats::equalsIgnoreCase(name, "CUESHEET")) return sheetOf(value.begin(), value.end());
  return {};
}

// Where the two tags can be: an APE tag ends 32 bytes before the end of the
// file or before its ID3v1 tag; a FLAC stream starts the file or follows its
// ID3v2 tag. A look at those few bytes spares most files two tag readers.
struct SheetPlaces {
  bool apeTag = false;
  bool flacStream = false;
};

SheetPlaces placesOf(const std::string& path) {
  SheetPlaces places;
  auto file = formats::InputFile::open(path);
  if (!file) return places;
  const int64_t size = file->size();
  const int64_t id3v1 = size >= 129 && formats::hasText(file->read(size - 128, 3), 0, "TAG") ? 128 : 0;
  places.apeTag = size - id3v1 - 32 >= 0 && formats::hasText(file->read(size - id3v1 - 32, 8), 0, "APETAGEX");
  places.flacStream = formats::hasText(file->read(formats::id3v2TagSize(*file), 4), 0, "fLaC");
  return places;
}

}  // namespace

EmbeddedCue readEmbeddedCue(const std::string& path) {
  const SheetPlaces places = placesOf(path);
  EmbeddedCue cue;
  if (places.apeTag) cue = apeTagSheet(path);
  if (cue.state == EmbeddedCueState::None && places.flacStream) cue = flacCommentSheet(path);
  return cue;
}

}  // namespace sondrel::shell
