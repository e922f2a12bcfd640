#include "convert/tag_transfer.h"

#include "formats/file_info.h"
#include "formats/tag_writer.h"
#include "settings/settings_model.h"
#include "shell/cue_sheet_reader.h"
#include "shell/user_port.h"

namespace sondrel::convert {

formats::FileInfo TagTransfer::BuildFileInfo(const shell::TAudioItem& row, const std::string& caption) const {
  formats::FileInfo info;
  if (row.rowKind != shell::RowKind::CueTrack) return formats::buildFileInfo(row.fileName, formats::typeTextOf(row.fileName));
  info.target = formats::target::kCueTrack;
  info.tags.kind = "CUE";
  info.tags.title = caption;
  const shell::CueSheetSlot* sheet = cues_.slot(row.cueSheet);
  if (!sheet) return info;
  const bool knownTrack = row.cueTrack >= 0 && row.cueTrack < sheet->trackCount();
  const shell::CueTrack* track = knownTrack ? &sheet->tracks[static_cast<size_t>(row.cueTrack)] : nullptr;
  // A track's own performer (a compilation's) wins over the disc's.
  info.tags.artist = track && !track->trackPerformer.empty() ? track->trackPerformer : sheet->discPerformer;
  info.tags.album = sheet->discTitle;
  info.tags.year = sheet->discDate;
  info.tags.genre = sheet->discGenre;
  info.tags.comment = sheet->discComment;
  if (knownTrack) info.tags.track = static_cast<unsigned>(row.cueTrack + 1);
  return info;
}

void TagTransfer::TransferTags(OutputFormat format, const shell::TAudioItem& source, const std::string& caption,
                               const std::string& outputPath) const {
  if (!settings_.check("ctag")) return;
  const formats::FileInfo info = BuildFileInfo(source, caption);
  if (info.target == formats::target::kNone) return;
  const int number = formatNumber(format);
  const int target = formats::transferTarget(number, outputPath);
  if (target == formats::target::kNone) return;

  formats::TagWrite write;
  write.values = info.tags;
  if (info.tags.track) write.track = info.tags.track;
  // Into the same tag system the source's other items come along; into any
  // other, the tag starts empty.
  const bool sameSystem = formats::formatOfTarget(info.target) == number &&
                          (info.target == formats::target::kMp4) == (target == formats::target::kMp4);
  if (sameSystem) write.startFrom = source.fileName;

  // An MP3 gets its ID3v2 tag beside the ID3v1 tag in the same write.
  const std::string failure = formats::writeTags(target, outputPath, write);
  if (!failure.empty()) port_.showError(failure);
}

}  // namespace sondrel::convert
