#include "convert/tag_transfer.h"

#include "formats/file_info.h"
#include "formats/opus_comments.h"
#include "formats/source_tags.h"
#include "formats/tag_extras.h"
#include "formats/tag_writer.h"
#include "settings/settings_model.h"
#include "shell/cue_sheet_reader.h"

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

NamingFields TagTransfer::namingFieldsOf(const shell::TAudioItem& row, const std::string& caption) const {
  // The values the transfer writes, so that a file's path and its tags agree.
  formats::TagSummary tags;
  NamingFields fields;
  if (row.rowKind == shell::RowKind::CueTrack) {
    tags = BuildFileInfo(row, caption).tags;
    if (const shell::CueSheetSlot* sheet = cues_.slot(row.cueSheet)) fields.albumArtist = sheet->discPerformer;
  } else {
    tags = formats::readSourceTags(row.fileName).values;
    const formats::ExtraFields extra = formats::readExtraFields(row.fileName);
    fields.albumArtist = extra.albumArtist;
    fields.disc = extra.disc;
  }
  fields.artist = tags.artist;
  fields.album = tags.album;
  fields.title = tags.title;
  fields.genre = tags.genre;
  fields.year = tags.year;
  fields.track = tags.track;
  return fields;
}

std::string TagTransfer::TransferTags(OutputFormat format, const shell::TAudioItem& source, const std::string& caption,
                                      const std::string& outputPath) const {
  if (!settings_.check("ctag")) return {};
  // A cue-sheet track carries its sheet's values; a file every field of its
  // most complete tag, whichever tag the property window shows first.
  formats::TagSummary values;
  int sourceTarget = formats::target::kCueTrack;
  if (source.rowKind == shell::RowKind::CueTrack) {
    values = BuildFileInfo(source, caption).tags;
  } else {
    const formats::SourceTags tags = formats::readSourceTags(source.fileName);
    // A kind of file without a tag system of its own (AC-3) that holds no tag
    // gives nothing; a tagless file of a tagged kind gives its empty fields.
    const bool anyTag = !tags.values.kind.empty();
    if (!tags.readable || (!anyTag && tags.formatTarget == formats::target::kNone)) return {};
    values = tags.values;
    sourceTarget = tags.formatTarget;
  }
  const int number = formatNumber(format);
  if (format == OutputFormat::Opus) {
    formats::TagWrite write;
    write.values = values;
    if (values.track) write.track = values.track;
    if (formats::isOpusFile(source.fileName)) write.startFrom = source.fileName;
    return formats::writeOpusComments(outputPath, write);
  }
  const int target = formats::transferTarget(number, outputPath);
  if (target == formats::target::kNone) return {};

  formats::TagWrite write;
  write.values = values;
  if (values.track) write.track = values.track;
  // Into the same tag system the source's other items come along; into any
  // other, the tag starts empty.
  const bool sameSystem = formats::formatOfTarget(sourceTarget) == number &&
                          (sourceTarget == formats::target::kMp4) == (target == formats::target::kMp4);
  if (sameSystem) write.startFrom = source.fileName;

  // An MP3 gets its ID3v2 tag beside the ID3v1 tag in the same write.
  return formats::writeTags(target, outputPath, write);
}

}  // namespace sondrel::convert
