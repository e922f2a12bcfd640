// The tags a conversion carries from a source file into its output. The
// property window shows the first tag kind of its fixed order (ID3v1 before
// ID3v2 in an MP3); a converted file gets more: each field from the most
// complete tag the file has, so a 30-byte Latin-1 ID3v1 title never stands in
// for the whole title an ID3v2 tag beside it holds.
#pragma once

#include <string>

#include "formats/tag_summary.h"

namespace sondrel::formats {

struct SourceTags {
  bool readable = false;  // a reader of the file's kind took it
  TagSummary values;      // kind: the tag the title came from, else the first that gave anything
  // The property window's first tag target of the file's format (file_info.h),
  // kNone for kinds it does not edit: tells a transfer into the same format.
  int formatTarget = -1;
};

// Reads every tag of the file: Vorbis comments, MP4 items and WMA attributes
// first, then ID3v2, APE and ID3v1; each field and the track number from the
// first of them that has it. The stream need not pass the reader's validity
// test: the conversion that asks has decoded it.
SourceTags readSourceTags(const std::string& path);

}  // namespace sondrel::formats
