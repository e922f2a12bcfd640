// Writes the six tag fields (and a track number) into a file with the tag
// system of a tag target: what the property window's Apply, the tag transfer
// after a conversion and `sondrel-cli tag` all do.
#pragma once

#include <optional>
#include <string>

#include "formats/tag_file_lock.h"
#include "formats/tag_summary.h"

namespace sondrel::formats {

// What the program writes where a tag system has a place for the tool that
// made the file.
std::string markText();

struct TagWrite {
  TagSummary values;              // title, artist, album, year, genre, comment (kind and track unused)
  std::optional<unsigned> track;  // a track number to set; nothing keeps the file's own
  // A file of the same format whose other items (track number, extra APE
  // items, other comment fields) the written tag starts from; empty: the
  // target file's own tag. Nothing of any other file ever reaches the tag.
  std::string startFrom;
};

// Writes into `path` with the tag object of `target` (formats/file_info.h),
// holding the file's tag lock meanwhile. Empty on success, else the message
// for the user, which names the file and says why. The file is changed all at
// once or not at all. Targets without a tag object (cue tracks, nothing
// readable, unknown numbers) write nothing. The MP3 file's ID3v1 target
// writes an ID3v2 tag beside it.
std::string writeTags(int target, const std::string& path, const TagWrite& write);
// The same under a lock the caller took before it read the values.
std::string writeTags(int target, const TagFileLock& lock, const TagWrite& write);

// The target a converted file's tags are written to: by output format number
// (1 WAV .. 9 AAC/MP4) and, for AAC/MP4, the output's extension. kNone for a
// format without tags (WAV).
int transferTarget(int outputFormat, const std::string& outputPath);

// The target whose tag kind a file of this target's format reads first: the
// one a same-format transfer starts from.
int formatOfTarget(int target);

}  // namespace sondrel::formats
