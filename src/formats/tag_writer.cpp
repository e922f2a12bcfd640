#include "formats/tag_writer.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "formats/ape_tag.h"
#include "formats/file_info.h"
#include "formats/flac_file.h"
#include "formats/id3v1.h"
#include "formats/id3v2.h"
#include "formats/file_rewrite.h"
#include "formats/media_payload.h"
#include "formats/mp4_tags.h"
#include "formats/ogg_vorbis.h"
#include "formats/wma_attributes.h"

namespace sondrel::formats {
namespace {

const std::string& source(const TagWrite& w, const std::string& path) { return w.startFrom.empty() ? path : w.startFrom; }

bool writeApe(const std::string& path, const TagWrite& w, std::string& why) {
  TAPETag tag;
  // A missing or unreadable tag starts the new one empty.
  if (!tag.Read(source(w, path))) tag.Reset();
  // An empty field adds no item, but empties one the tag has.
  auto set = [&tag](std::string_view name, const std::string& value) {
    if (!value.empty() || !tag.GetField(name).empty()) tag.SetField(name, value);
  };
  const TagSummary& v = w.values;
  set("Title", v.title);
  set("Artist", v.artist);
  set("Album", v.album);
  set("Year", v.year);
  set("Genre", v.genre);
  set("Comment", v.comment);
  if (w.track) tag.SetField("Track", std::to_string(*w.track));
  return tag.Write(path, &why);
}

// The ID3 tags and the Ogg reader share their setters' names: one filler
// serves them all. `Track` is the width of the tag's track field.
template <typename Tag, typename Track>
void fill(Tag& tag, const TagWrite& w) {
  const TagSummary& v = w.values;
  tag.SetTitle(v.title);
  tag.SetArtist(v.artist);
  tag.SetAlbum(v.album);
  tag.SetYear(v.year);
  tag.SetGenre(v.genre);
  tag.SetComment(v.comment);
  if (w.track) tag.SetTrack(static_cast<Track>(std::min<unsigned>(*w.track, std::numeric_limits<Track>::max())));
}

bool writeId3v1(const std::string& path, const TagWrite& w, std::string& why) {
  TID3v1 tag;
  if (!tag.Read(source(w, path))) tag.Reset();
  fill<TID3v1, uint8_t>(tag, w);
  return tag.Save(path, &why);
}

bool writeId3v2(const std::string& path, const TagWrite& w, std::string& why) {
  TID3v2 tag;
  if (!tag.Read(source(w, path))) tag.Reset();
  fill<TID3v2, uint16_t>(tag, w);
  return tag.Write(path, &why);
}

bool writeFlac(const std::string& path, const TagWrite& w, std::string& why) {
  TFLACfile file;
  // The comment fields of the starting file; Write takes the stream of `path`.
  if (!file.Read(source(w, path))) {
    file.Reset();
    if (!w.startFrom.empty()) file.Read(path);
  }
  const TagSummary& v = w.values;
  file.SetTag("TITLE", v.title);
  file.SetTag("ARTIST", v.artist);
  file.SetTag("ALBUM", v.album);
  file.SetTag("DATE", v.year);
  file.SetTag("GENRE", v.genre);
  file.SetTag("COMMENT", v.comment);
  if (w.track) file.SetTag("TRACKNUMBER", std::to_string(*w.track));
  return file.Write(path, true, &why);
}

bool writeOgg(const std::string& path, const TagWrite& w, std::string& why) {
  TOggVorbis file;
  if (!file.Read(source(w, path))) file.Reset();
  fill<TOggVorbis, uint8_t>(file, w);
  return file.Write(path, &why);
}

bool writeWma(const std::string& path, const TagWrite& w, std::string& why) {
  WMAAttributes record;
  WMAAttributes start;
  if (readWmaAttributes(source(w, path), start)) record.TrackNumber = start.TrackNumber;
  const TagSummary& v = w.values;
  record.Title = v.title;
  record.Author = v.artist;
  record.AlbumTitle = v.album;
  record.Year = v.year;
  record.Genre = v.genre;
  record.Description = v.comment;
  record.EncodedBy = markText();
  if (w.track) record.TrackNumber = std::to_string(*w.track);
  return writeWmaAttributes(path, record, &why);
}

bool writeMp4(const std::string& path, const TagWrite& w, std::string& why) {
  std::optional<unsigned> track = w.track;
  if (!track && !w.startFrom.empty()) {
    Mp4TagFile start;
    if (start.open(w.startFrom) && start.tags().track) track = start.tags().track;
  }
  // TagLib saves into the file it opened, moving the media when the tag
  // grows: it edits a copy, which replaces the file only once TagLib reads
  // back what it wrote and the media are found unchanged.
  auto edit = [&](const std::string& copy) {
    {
      Mp4TagFile file;
      if (!file.open(copy)) return false;
      file.setTags(w.values, track, markText());
      if (!file.save()) return false;
    }
    Mp4TagFile back;
    return back.open(copy) && back.holds(w.values, track);
  };
  return editCopyThenReplace(path, edit, mp4MediaUnchanged, &why);
}

std::string failureMessage(int t, const std::string& path, const std::string& why) {
  std::string text;
  switch (t) {
    case target::kMp3Ape: case target::kApeApe: case target::kWavPackApe: case target::kTtaApe:
    case target::kOfrApe: case target::kMpcApe: case target::kAacApe:
      text = "Can not save APE tag to: " + path;
      break;
    case target::kMp3Id3v1: case target::kApeId3v1: case target::kTtaId3v1: case target::kOfrId3v1:
    case target::kMpcId3v1: case target::kAacId3v1:
      text = "Can not save ID3V1 tag to: " + path;
      break;
    case target::kFlacComments: text = "Can not save FLAC tag to: " + path; break;
    case target::kWma: text = "Could not save WMA Tag to " + path; break;
    case target::kOggComments: text = "Could not save OGG Tag to " + path; break;
    case target::kMp4: text = "Can not save MP4 tag to: " + path; break;
    default: text = "Can not save ID3V2 tag to: " + path; break;
  }
  return why.empty() ? text : text + " (" + why + ")";
}

std::string lowerExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

}  // namespace

std::string markText() { return "Made by Sondrel (https://www.sondrel-audio.org/)"; }

std::string writeTags(int t, const std::string& path, const TagWrite& w) {
  if (t < 0 || t > target::kMp4) return {};
  std::string why;
  const auto lock = TagFileLock::acquire(path, why);
  if (!lock) return failureMessage(t, path, why);
  return writeTags(t, *lock, w);
}

std::string writeTags(int t, const TagFileLock& lock, const TagWrite& w) {
  const std::string& path = lock.path();
  std::string why;
  bool written = true;
  switch (t) {
    case target::kMp3Ape: case target::kApeApe: case target::kWavPackApe: case target::kTtaApe:
    case target::kOfrApe: case target::kMpcApe: case target::kAacApe:
      written = writeApe(path, w, why);
      break;
    case target::kMp3Id3v1: case target::kApeId3v1: case target::kTtaId3v1: case target::kOfrId3v1: case target::kMpcId3v1:
    case target::kAacId3v1:
      written = writeId3v1(path, w, why);
      break;
    case target::kMp3Id3v2: case target::kApeId3v2: case target::kFlacId3v2: case target::kTtaId3v2:
    case target::kOfrId3v2: case target::kOggId3v2: case target::kMpcId3v2: case target::kAacId3v2:
      written = writeId3v2(path, w, why);
      break;
    case target::kFlacComments: written = writeFlac(path, w, why); break;
    case target::kWma: written = writeWma(path, w, why); break;
    case target::kOggComments: written = writeOgg(path, w, why); break;
    case target::kMp4: written = writeMp4(path, w, why); break;
    default: break;
  }
  return written ? std::string{} : failureMessage(t, path, why);
}

int transferTarget(int outputFormat, const std::string& outputPath) {
  switch (outputFormat) {
    case 2: return target::kMp3Id3v1;
    case 3: return target::kWma;
    case 4: return target::kOggComments;
    case 5: return target::kApeApe;
    case 6: return target::kFlacComments;
    case 7: return target::kWavPackApe;
    case 8: return target::kMpcApe;
    case 9: return lowerExtension(outputPath) == ".aac" ? target::kAacApe : target::kMp4;
    default: return target::kNone;
  }
}

int formatOfTarget(int t) {
  if (t >= target::kMp3Ape && t <= target::kMp3Id3v2) return 2;
  if (t == target::kWma) return 3;
  if (t == target::kOggComments || t == target::kOggId3v2) return 4;
  if (t >= target::kApeApe && t <= target::kApeId3v2) return 5;
  if (t == target::kFlacComments || t == target::kFlacId3v2) return 6;
  if (t == target::kWavPackApe) return 7;
  if (t >= target::kMpcApe && t <= target::kMpcId3v2) return 8;
  if (t >= target::kAacApe && t <= target::kMp4) return 9;
  return 0;
}

}  // namespace sondrel::formats
