/*
 * Collects the tags a conversion copies from a source file. MP4-family files are read whole
 * through Mp4TagFile. Any other file goes through openReader: its tag summaries are ranked and
 * merged field by field, and the format's first property-window target is recorded, so a caller
 * can tell a transfer into the same format.
 */
#include "formats/source_tags.h"

#include <algorithm>
#include <vector>

#include "formats/file_info.h"
#include "formats/mp4_tags.h"
#include "formats/ogg_vorbis.h"
#include "formats/open_reader.h"

namespace sondrel::formats {
namespace {

// Tags that hold any text whole come first; ID3v1's 30 Latin-1 bytes last.
int completeness(const std::string& kind) {
  if (kind == "ID3v2") return 1;
  if (kind == "APE") return 2;
  if (kind == "ID3v1") return 3;
  return 0;  // Vorbis comments, MP4 items, WMA attributes: the format's own
}

// stable_sort keeps the reader's order among tags of equal rank. Each field and the track take the
// first non-empty value, and kind follows the tag that gave the title. Example: an MP3 with a cut
// ID3v1 title, a full ID3v2 title and a year only in ID3v1 gets the ID3v2 title, kind "ID3v2" and
// the ID3v1 year.
TagSummary merged(std::vector<TagSummary> tags) {
  std::stable_sort(tags.begin(), tags.end(),
                   [](const TagSummary& a, const TagSummary& b) { return completeness(a.kind) < completeness(b.kind); });
  TagSummary out;
  for (const TagSummary& t : tags) {
    auto take = [](std::string& field, const std::string& value) {
      if (field.empty()) field = value;
    };
    if (out.title.empty() && !t.title.empty()) out.kind = t.kind;
    take(out.title, t.title);
    take(out.artist, t.artist);
    take(out.album, t.album);
    take(out.year, t.year);
    take(out.genre, t.genre);
    take(out.comment, t.comment);
    if (!out.track) out.track = t.track;
  }
  // With no title anywhere, kind names the first tag after sorting, even if that tag gave nothing.
  if (out.kind.empty() && !tags.empty()) out.kind = tags.front().kind;
  return out;
}

// The first target of each format the property window edits, by type text.
int formatTargetOf(const std::string& type, const AudioFileReader* reader) {
  if (type == "MP3") return target::kMp3Id3v1;
  if (type == "APE") return target::kApeApe;
  if (type == "FLAC" || type == "FLA") return target::kFlacComments;
  if (type == "WV") return target::kWavPackApe;
  if (type == "TTA") return target::kTtaApe;
  if (type == "OFR") return target::kOfrApe;
  if (type == "WMA") return target::kWma;
  // Only Vorbis is what an OGG row's tag system means.
  if (type == "OGG") return dynamic_cast<const TOggVorbis*>(reader) ? target::kOggComments : target::kNone;
  if (type == "MPC" || type == "MP+" || type == "MPP") return target::kMpcApe;
  if (type == "AAC") return target::kAacApe;
  return target::kNone;
}

bool isMp4Family(const std::string& type) {
  return type == "MP4" || type == "M4A" || type == "M4B" || type == "ALAC" || type == "ALE";
}

}  // namespace

SourceTags readSourceTags(const std::string& path) {
  SourceTags source;
  const std::string type = typeTextOf(path);
  // MP4-family files skip the merge: Mp4TagFile alone reads their items, and the target is always
  // kMp4.
  if (isMp4Family(type)) {
    Mp4TagFile file;
    if (!file.open(path)) return source;
    source.readable = true;
    source.values = file.tags();
    source.formatTarget = target::kMp4;
    return source;
  }
  const auto reader = openReader(path);
  if (!reader) return source;
  source.readable = true;
  source.values = merged(reader->tagsPresent());
  source.formatTarget = formatTargetOf(type, reader.get());
  return source;
}

}  // namespace sondrel::formats
