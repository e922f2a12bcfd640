/*
 * Turns one path into a ListEntry by a fixed order of tests, and builds the finished row of a
 * whole file from its stream information. readListEntry checks for a regular file, then for a cue
 * sheet by extension and, when asked, in the tags, then leaves MIDI to the list's thread, and only
 * then reads the stream, so the stream read happens only for plain audio.
 */
#include "shell/list_entry.h"

#include <filesystem>

#include "shell/embedded_cue.h"
#include "shell/list_texts.h"

namespace sondrel::shell {

FileRow fileRowFor(const std::string& path, const StreamInfo& info) {
  const std::string ext = extensionOf(path);
  FileRow row;
  row.caption = fileNameOf(path);
  row.lengthText = lengthText(info.duration);
  if (info.decoder == kDecoderCDTrack) {
    row.sizeText = cdTrackSizeText(info.duration);
    // Bytes are estimated at 176400 per second of duration: 60 s gives 10,584,000, which
    // cdTrackSizeText shows as "10.09 MB".
    row.sizeBytes = static_cast<int64_t>(info.duration * 1.764e5);
  } else {
    row.sizeBytes = fileSizeOf(path);
    // A size that cannot be found stays -1, with an empty text.
    row.sizeText = row.sizeBytes >= 0 ? SizeText(row.sizeBytes) : std::string();
  }
  row.typeText = typeText(ext);
  row.infoText = informationText(info.sampleRate, info.channels, info.bitsPerSample);
  row.iconExtension = ext;
  row.item = std::make_unique<TAudioItem>();
  row.item->rowKind = RowKind::File;
  row.item->decoder = info.decoder;
  row.item->fileName = path;
  row.item->duration = info.duration;
  row.item->sampleRate = info.sampleRate;
  row.item->bitsPerSample = info.bitsPerSample;
  row.item->channels = info.channels;
  return row;
}

ListEntry readListEntry(const audio::Engine& engine, const std::string& path, bool lookForCues, bool onListThread) {
  ListEntry entry;
  entry.path = path;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return entry;
  const std::string ext = extensionOf(path);
  // typeText capitalizes, so ".cue" and ".CUE" match alike.
  if (typeText(ext) == "CUE") {
    entry.kind = ListEntry::Kind::CueSheet;
    return entry;
  }
  if (lookForCues && readEmbeddedCue(path).state != EmbeddedCueState::None) {
    entry.kind = ListEntry::Kind::EmbeddedCue;
    return entry;
  }
  if (!onListThread && decoderForExtension(ext) == kDecoderMIDI) {
    entry.kind = ListEntry::Kind::ListThread;
    return entry;
  }
  const auto info = fileStreamInfo(engine, ext, path, &entry.reason);
  if (!info) {
    entry.kind = ListEntry::Kind::Refused;
    return entry;
  }
  entry.kind = ListEntry::Kind::Row;
  entry.row = fileRowFor(path, *info);
  return entry;
}

}  // namespace sondrel::shell
