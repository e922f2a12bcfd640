// What the property window shows of a file and where its tags go back to: the
// information text of the file's format, the six tag fields (and the track
// number) of the first tag found, and the tag target Apply writes to.
#pragma once

#include <string>
#include <string_view>

#include "formats/tag_summary.h"

namespace sondrel::formats {

// Tag targets: which tag object of which format a write goes to.
namespace target {
inline constexpr int kCueTrack = -2;  // a track of a cue sheet: nothing to write
inline constexpr int kNone = -1;      // nothing readable
inline constexpr int kMp3Ape = 0, kMp3Id3v1 = 1, kMp3Id3v2 = 2;
inline constexpr int kApeApe = 3, kApeId3v1 = 4, kApeId3v2 = 5;
inline constexpr int kFlacComments = 6, kFlacId3v2 = 7;
inline constexpr int kWavPackApe = 8;
inline constexpr int kTtaApe = 9, kTtaId3v1 = 10, kTtaId3v2 = 11;
inline constexpr int kOfrApe = 12, kOfrId3v1 = 13, kOfrId3v2 = 14;
inline constexpr int kWma = 15;
inline constexpr int kOggComments = 16, kOggId3v2 = 17;
inline constexpr int kMpcApe = 18, kMpcId3v1 = 19, kMpcId3v2 = 20;
inline constexpr int kAacApe = 21, kAacId3v1 = 22, kAacId3v2 = 23;
inline constexpr int kMp4 = 24;
}  // namespace target

struct FileInfo {
  std::string text;   // "Sample:44100 Hz ..."; empty when the file cannot be read
  TagSummary tags;    // kind empty when no tag was found
  int target = target::kNone;
  bool tagsEditable = false;  // the Tag page and Apply are offered
};

// Reads `path` with the reader of `typeText` (the list's "Type" column: "MP3",
// "FLAC", "M4A"...). Every call reads with fresh reader objects, so nothing of
// an earlier file can show up.
FileInfo buildFileInfo(const std::string& path, std::string_view typeText);

// The type text of a path as the list shows it: its extension in capitals.
std::string typeTextOf(const std::string& path);

// "55.06", "55.1", "55": a ratio rounded to two decimals in its shortest form.
std::string ratioText(double ratio);

}  // namespace sondrel::formats
