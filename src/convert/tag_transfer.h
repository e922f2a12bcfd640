// Carries a source's tags into the file a conversion wrote: the six fields
// and the track number, read fresh from the source, each from its most
// complete tag (or, for a cue-sheet track, from its sheet), and written with
// the tag system of the output.
#pragma once

#include <string>

#include "convert/output_format.h"
#include "convert/output_pattern.h"
#include "formats/tag_summary.h"

namespace sondrel::settings {
class SettingsModel;
}
namespace sondrel::shell {
class CueSheetReader;
struct TAudioItem;
}  // namespace sondrel::shell

namespace sondrel::formats {
struct FileInfo;
}

namespace sondrel::convert {

class TagTransfer {
 public:
  TagTransfer(const settings::SettingsModel& settings, const shell::CueSheetReader& cues)
      : settings_(settings), cues_(cues) {}

  // After a successful conversion of `source` (shown as `caption`) into
  // `outputPath`. Does nothing unless "Write tag Information" is ticked. The
  // message for the user when a tag could not be written, else empty.
  std::string TransferTags(OutputFormat format, const shell::TAudioItem& source, const std::string& caption,
                    const std::string& outputPath) const;

  // The fields, track number and tag target of a row as the property window
  // shows them: a cue-sheet track's from its sheet, a file's from its tags.
  formats::FileInfo BuildFileInfo(const shell::TAudioItem& row, const std::string& caption) const;

  // The tags a naming pattern puts into an output path: the values the
  // transfer writes, the album artist (a cue sheet's performer) and the disc.
  NamingFields namingFieldsOf(const shell::TAudioItem& row, const std::string& caption) const;

 private:
  const settings::SettingsModel& settings_;
  const shell::CueSheetReader& cues_;
};

}  // namespace sondrel::convert
