/*
 * Reads cue sheets, from a ".cue" file or from the tag of an audio file, and turns their tracks
 * into rows of the file list. Each entry point parses the sheet into a slot kept in slots_, then
 * builds rows from that slot. A single-file or embedded sheet cuts one opened audio file into
 * stretches through trackSpan. A sheet of several files opens each named file once through
 * factsFor, and a track with a file of its own gets a whole-file row. Problems reach the user
 * through the port, and audio that cannot be opened is refused in the list.
 */
#include "shell/cue_sheet_reader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>

#include "shell/cue_locate.h"
#include "shell/cue_parser.h"
#include "shell/cue_text.h"
#include "shell/cue_tracks.h"
#include "shell/embedded_cue.h"
#include "shell/list_texts.h"

namespace sondrel::shell {
namespace {

enum class SheetRead { Ok, TooLarge, Failed };

// errno is cleared first so that a stale value is not reported; EIO stands in when the stream sets
// none.
SheetRead readSheetFile(const std::string& path, std::string& bytes, std::string& error) {
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "Cannot open file \"" + path + "\". " + std::strerror(errno ? errno : EIO);
    return SheetRead::Failed;
  }
  // One byte past the limit tells a sheet that is too large from one that fits.
  bytes.resize(kMaxCueSheetBytes + 1);
  // Asking for the limit plus one byte makes a sheet of exactly the limit read as Ok, while any
  // longer sheet fills the buffer and reads as TooLarge.
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Reaching the end of a short file sets only the fail and eof bits, so only a real read error
  // counts as a failure here.
  if (in.bad()) {
    error = "Cannot read file \"" + path + "\". " + std::strerror(errno ? errno : EIO);
    return SheetRead::Failed;
  }
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes.size() > kMaxCueSheetBytes ? SheetRead::TooLarge : SheetRead::Ok;
}

// A sheet that yields nothing says so, rather than leaving the person to
// wonder where the file went.
std::string noTracksText(const std::string& sheet) { return sheet + ": no tracks"; }

std::string invalidTimeText(const std::string& time) { return "'" + time + "' is not a valid index time"; }

// `track` is zero-based: track 0 is shown as "Track 01".
std::string pastEndText(size_t track, const std::string& audioPath, double duration) {
  char number[32];
  std::snprintf(number, sizeof number, "Track %02zu", track + 1);
  return std::string(number) + " starts after the end of " + fileNameOf(audioPath) + " (" + lengthText(duration) +
         " long)";
}

// Tells the tracks that start after the end of their file, all at once.
void tellPastEnd(UserPort& port, const std::string& lines) {
  // Nothing is shown when no track started past its file's end.
  if (!lines.empty()) port.showInfo(lines);
}

// Rows need a caption; a sheet without titles names its tracks by number.
std::string captionOf(const CueTrack& track, size_t index) {
  if (!track.trackTitle.empty()) return track.trackTitle;
  char buf[32];
  // For example, index 4 with no title gives "Track 05".
  std::snprintf(buf, sizeof buf, "Track %02zu", index + 1);
  return buf;
}

}  // namespace

CueSheetReader::CueSheetReader(const audio::Engine& engine, FileList& list, UserPort& port)
    : engine_(engine), list_(list), port_(port) {}

const CueSheetSlot* CueSheetReader::slot(int index) const {
  // Returns null for a negative index, including the -1 of rows without a sheet, and for an index
  // past the last slot.
  if (index < 0 || index >= static_cast<int>(slots_.size())) return nullptr;
  return &slots_[static_cast<size_t>(index)];
}

int CueSheetReader::takeSlot(CueSheetSlot slot) {
  // After push_back, lastCueSheet() is the new slot's index.
  slots_.push_back(std::move(slot));
  return lastCueSheet();
}

void CueSheetReader::addCueFile(const std::string& path) {
  std::string bytes, error;
  switch (readSheetFile(path, bytes, error)) {
    case SheetRead::Failed: port_.showError(error); return;
    // A sheet that is too large gives no message and no slot.
    case SheetRead::TooLarge: return;  // not a cue sheet: no rows
    case SheetRead::Ok: break;
  }
  CueSheetSlot slot = parseCueSheet(cueSheetLines(bytes), CueVariant::File);
  slot.sheetFile = path;
  // The slot is stored before its rows are built, because rows refer to it by index and row
  // building reads and writes it through slots_.
  const int index = takeSlot(std::move(slot));
  buildFileRows(index, path);
}

bool CueSheetReader::addEmbeddedCue(const std::string& path) {
  const EmbeddedCue cue = readEmbeddedCue(path);
  switch (cue.state) {
    // False tells the caller the file carries no sheet; true means it does, even when no rows come
    // of it.
    case EmbeddedCueState::None: return false;
    case EmbeddedCueState::TooLarge: return true;  // the file carries a sheet, but no rows come of it
    case EmbeddedCueState::Sheet: break;
  }
  const int index = takeSlot(parseCueSheet(cueSheetLines(cue.text), CueVariant::Embedded));
  buildEmbeddedRows(index, path);
  return true;
}

std::optional<CueSheetReader::AudioFacts> CueSheetReader::openAudio(const std::string& path) {
  // Set before opening, so it names the file even when opening fails.
  cueAudioFile_ = path;
  std::string refusal;
  const auto info = readStreamInfo(engine_, extensionOf(path), path, &refusal);
  if (!info) {
    // The file list receives the reason readStreamInfo gave for refusing the file.
    list_.refuse(path, std::move(refusal));
    return std::nullopt;
  }
  return AudioFacts{path, *info, FileSizeText(path)};
}

const CueSheetReader::AudioFacts* CueSheetReader::factsFor(SheetFiles& files, const std::string& name,
                                                          const std::string& cuePath) {
  // Keyed by the name as written in the sheet. A failed lookup is also cached, as nothing, so the
  // "not exists" message appears once per name.
  auto it = files.find(name);
  if (it == files.end()) {
    const LocatedAudio located = locateCueAudioFile(name, cuePath);
    if (!located.path) port_.showInfo(located.searched + " not exists");
    it = files.emplace(name, located.path ? openAudio(*located.path) : std::nullopt).first;
  } else if (it->second) {
    cueAudioFile_ = it->second->path;
  }
  return it->second ? &*it->second : nullptr;
}

void CueSheetReader::buildFileRows(int slotIndex, const std::string& cuePath) {
  // A deque keeps this reference valid while other slots are appended during row building.
  const CueSheetSlot& sheet = slots_[static_cast<size_t>(slotIndex)];
  if (sheet.tracks.empty()) {
    port_.showInfo(noTracksText(cuePath));
    return;
  }
  SheetFiles files;
  std::string pastEnd;
  if (sheet.singleFile) {
    const AudioFacts* image = factsFor(files, sheet.imageFile, cuePath);
    // The message for a missing or unopened image has already been given, so the sheet gets no
    // rows.
    if (!image) return;
    // The first track with invalid index times stops the rows of every later track.
    for (size_t i = 0; i < sheet.tracks.size(); ++i)
      if (!appendStretchRow(slotIndex, i, CueVariant::File, *image, pastEnd)) break;
    tellPastEnd(port_, pastEnd);
    return;
  }
  for (size_t i = 0; i < sheet.tracks.size(); ++i) {
    const AudioFacts* audio = factsFor(files, sheet.tracks[i].trackFile, cuePath);
    // A missing file stops all later rows, including those of tracks in other files.
    if (!audio) break;
    // A file that holds several tracks of the sheet is cut into them like an
    // image; a file of its own is the whole track.
    const bool sharesFile = endsAtNextTrack(sheet, i, CueVariant::File) ||
                            (i > 0 && sheet.tracks[i - 1].trackFile == sheet.tracks[i].trackFile);
    // The comparison with the previous track marks the last track of a file whose earlier tracks
    // were cut from it.
    if (sharesFile) {
      if (!appendStretchRow(slotIndex, i, CueVariant::File, *audio, pastEnd)) break;
      continue;
    }
    // Written through slots_, since `sheet` is a const view of the same slot.
    CueTrack& track = slots_[static_cast<size_t>(slotIndex)].tracks[i];
    track.trackStart = 0;
    const double limit = std::numeric_limits<int32_t>::max();
    // A non-finite duration counts as 0. The value is then clamped to the int32 range and rounded,
    // so 187.6 s becomes 188.
    const double duration = std::isfinite(audio->info.duration) ? audio->info.duration : 0.0;
    track.trackLength = static_cast<int32_t>(std::llround(std::clamp(duration, 0.0, limit)));
    appendRow(slotIndex, i, *audio, RowKind::File);
  }
  tellPastEnd(port_, pastEnd);
}

void CueSheetReader::buildEmbeddedRows(int slotIndex, const std::string& path) {
  const CueSheetSlot& sheet = slots_[static_cast<size_t>(slotIndex)];
  if (sheet.tracks.empty()) {
    port_.showInfo(noTracksText(path));
    return;
  }
  // An embedded sheet always describes the file that carries it, so no name is located.
  const auto audio = openAudio(path);
  if (!audio) return;
  std::string pastEnd;
  for (size_t i = 0; i < sheet.tracks.size(); ++i)
    if (!appendStretchRow(slotIndex, i, CueVariant::Embedded, *audio, pastEnd)) break;
  tellPastEnd(port_, pastEnd);
}

bool CueSheetReader::appendStretchRow(int slotIndex, size_t track, CueVariant variant, const AudioFacts& audio,
                                      std::string& pastEnd) {
  CueSheetSlot& sheet = slots_[static_cast<size_t>(slotIndex)];
  // trackSpan gives either the stretch or the time text it could not read.
  const TrackSpanResult result = trackSpan(sheet, track, variant, audio.info.duration);
  if (!result.span) {
    port_.showError(invalidTimeText(result.badTime));
    return false;
  }
  // A track past the end is still added; it is only named in `pastEnd`, one line each.
  if (result.startsAfterEnd) {
    if (!pastEnd.empty()) pastEnd += '\n';
    pastEnd += pastEndText(track, audio.path, audio.info.duration);
  }
  // The stretch is stored in the slot so that appendRow and later readers of the slot see it.
  sheet.tracks[track].trackStart = result.span->start;
  sheet.tracks[track].trackLength = result.span->length;
  sheet.tracks[track].startFrame = result.span->startFrame;
  sheet.tracks[track].endFrame = result.span->endFrame;
  appendRow(slotIndex, track, audio, RowKind::CueTrack);
  return true;
}

void CueSheetReader::appendRow(int slotIndex, size_t track, const AudioFacts& audio, RowKind kind) {
  const CueTrack& t = slots_[static_cast<size_t>(slotIndex)].tracks[track];
  const std::string ext = extensionOf(audio.path);
  FileRow row;
  row.caption = captionOf(t, track);
  row.lengthText = lengthText(t.trackLength);
  row.sizeText = audio.sizeText;
  row.typeText = typeText(ext);
  row.infoText = informationText(audio.info.sampleRate, audio.info.channels, audio.info.bitsPerSample);
  row.iconExtension = ext;
  row.item = std::make_unique<TAudioItem>();
  row.item->rowKind = kind;
  row.item->decoder = audio.info.decoder;
  row.item->fileName = audio.path;
  row.item->duration = audio.info.duration;
  row.item->sampleRate = audio.info.sampleRate;
  row.item->bitsPerSample = audio.info.bitsPerSample;
  row.item->channels = audio.info.channels;
  // The slot index lets a row find its disc data through slot().
  row.item->cueSheet = slotIndex;
  row.item->cueTrack = static_cast<int32_t>(track);
  row.item->trackStart = t.trackStart;
  row.item->trackLength = t.trackLength;
  // Only stretch rows carry frames; whole-file rows leave the item's frame fields as TAudioItem
  // sets them.
  if (kind == RowKind::CueTrack) {
    row.item->cueStartFrame = t.startFrame;
    row.item->cueEndFrame = t.endFrame;
  }
  list_.appendRow(std::move(row));
}

}  // namespace sondrel::shell
